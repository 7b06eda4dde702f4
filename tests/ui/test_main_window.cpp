#include <gmock/gmock.h>

#include "base/config.h"
#include "core/settings.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/login_view.h"
#include "ui/main_window.h"

using namespace ui;
using ::testing::ElementsAre;
namespace tk = ui::toolkit;

namespace {

// A view that counts how often it is shown.
class VueEssai : public Vue {
public:
    using Vue::Vue;
    void on_show() override { ++montree; }
    int montree = 0;
};

// Every section of ACCES, each with a counting view.
Fabriques toutes_les_sections() {
    Fabriques f;
    for (const auto& [cle, libelle] : LIBELLES) {
        f[cle] = [](QWidget* zone, const auth::Utilisateur&) { return new VueEssai(zone); };
    }
    return f;
}

auth::Utilisateur utilisateur(const std::string& nom, const std::string& role) {
    return {1, nom, role, false};
}

class FenetrePrincipale : public test::AvecBase {
protected:
    void TearDown() override {
        tk::essais::declencher_minuteries();
        tk::set_appearance_mode("dark");
    }
    static int montree(MainWindow& w, const std::string& cle) {
        return static_cast<VueEssai*>(w.vue(cle))->montree;
    }
    static std::vector<std::string> cles(const MainWindow& w) {
        std::vector<std::string> r;
        for (const auto& [k, v] : w.vues)
            r.push_back(k);
        return r;
    }
    tk::boites::Automate boites;
};

}  // namespace

TEST_F(FenetrePrincipale, TitreBarreLateraleEtPremiereSection) {
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    settings::charger_dans_config();
    MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
    EXPECT_EQ(w.windowTitle(), "Gestion de stock 1.0.3 — Chez Awa");
    EXPECT_EQ(w.size(), QSize(1100, 680));
    EXPECT_EQ(w.minimumSize(), QSize(960, 600));
    EXPECT_EQ(w.label_boutique->text(), "Chez Awa");
    EXPECT_EQ(w.label_utilisateur->text(), "Connecté : admin (admin)");
    EXPECT_EQ(w.menu_apparence->valeur(), "dark");
    EXPECT_EQ(w.menu_apparence->valeurs(), QStringList({"dark", "light", "system"}));
    EXPECT_EQ(w.bouton_deconnexion->text(), "⎋  Déconnexion");
    EXPECT_EQ(w.bouton_deconnexion->fond(), tk::Couleur("gray40"));

    EXPECT_THAT(cles(w), ElementsAre("caisse", "produits", "rapports", "utilisateurs", "reglages"));
    EXPECT_EQ(w.boutons.at("reglages")->text(), "⚙️  Réglages");
    EXPECT_EQ(w.boutons.at("caisse")->text(), QString::fromUtf8("\U0001F6D2  Caisse"));
    // Configured shop: the checkout first, no greeting.
    EXPECT_EQ(w.section_affichee, "caisse");
    EXPECT_EQ(montree(w, "caisse"), 1);
    EXPECT_TRUE(tk::essais::minuteries_en_attente().empty());
    // Every view exists before the first is shown, inside the content area.
    for (const auto& [cle, v] : w.vues) {
        EXPECT_EQ(v->parentWidget(), w.zone);
        EXPECT_EQ(v->isVisibleTo(&w), cle == "caisse") << cle;
    }
}

TEST_F(FenetrePrincipale, AfficherMontreRappelleEtSurligne) {
    settings::set_many({{"nom_boutique", "Chez Awa"}});
    MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
    w.show();
    w.boutons.at("rapports")->click();
    w.boutons.at("rapports")->click();
    EXPECT_EQ(montree(w, "rapports"), 2);
    EXPECT_EQ(montree(w, "caisse"), 1);
    EXPECT_TRUE(w.vue("rapports")->isVisible());
    EXPECT_FALSE(w.vue("caisse")->isVisible());
    EXPECT_EQ(w.vue("rapports")->geometry(), w.zone->rect());  // fills the area

    tk::Couleur surligne("gray75", "gray25");
    for (const auto& [cle, b] : w.boutons) {
        EXPECT_EQ(b->fond(), cle == "rapports" ? surligne : w.couleur_bouton_defaut) << cle;
    }
    EXPECT_EQ(w.couleur_bouton_defaut, tk::couleurs_theme().bouton);
    EXPECT_EQ(w.boutons.at("rapports")->fond().actuelle(), QColor(0x40, 0x40, 0x40));

    // The appearance menu switches at once; the configuration keeps its value.
    w.menu_apparence->menu()->actions()[1]->trigger();
    EXPECT_FALSE(tk::mode_sombre());
    EXPECT_EQ(w.boutons.at("rapports")->fond().actuelle(), QColor(0xbf, 0xbf, 0xbf));
    EXPECT_EQ(config::APPARENCE, "dark");
    LoginWindow suivante;  // the next window goes back to APPARENCE
    EXPECT_TRUE(tk::mode_sombre());
}

TEST_F(FenetrePrincipale, SectionsParRole) {
    MainWindow vendeur(utilisateur("awa", "vendeur"), toutes_les_sections());
    EXPECT_THAT(cles(vendeur), ElementsAre("caisse"));
    ASSERT_EQ(vendeur.boutons.size(), 1u);
    EXPECT_EQ(vendeur.section_affichee, "caisse");
    EXPECT_EQ(vendeur.label_utilisateur->text(), "Connecté : awa (vendeur)");
    EXPECT_TRUE(tk::essais::minuteries_en_attente().empty());  // never greeted

    MainWindow inconnu(utilisateur("x", "stagiaire"), toutes_les_sections());
    EXPECT_TRUE(inconnu.vues.empty());
    EXPECT_TRUE(inconnu.boutons.empty());
    EXPECT_EQ(inconnu.section_affichee, "");

    // Sections whose screen is missing are left out, in ACCES order.
    Fabriques deux = toutes_les_sections();
    deux.erase("produits");
    deux.erase("utilisateurs");
    deux.erase("reglages");
    MainWindow admin(utilisateur("admin", "admin"), deux);
    EXPECT_THAT(cles(admin), ElementsAre("caisse", "rapports"));
    EXPECT_TRUE(tk::essais::minuteries_en_attente().empty());  // no settings screen, no greeting
}

TEST_F(FenetrePrincipale, BienvenueTantQueLaBoutiqueNEstPasConfiguree) {
    {
        MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
        EXPECT_EQ(w.section_affichee, "reglages");
        EXPECT_EQ(montree(w, "reglages"), 1);
        EXPECT_EQ(montree(w, "caisse"), 0);
        EXPECT_EQ(w.boutons.at("reglages")->fond(), tk::Couleur("gray75", "gray25"));
        EXPECT_THAT(tk::essais::minuteries_en_attente(), ElementsAre(400));
        EXPECT_TRUE(boites.affichees().empty());
        tk::essais::declencher_minuteries();
        auto b = boites.relever();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].genre, tk::boites::Genre::information);
        EXPECT_EQ(b[0].titre, "Bienvenue");
        EXPECT_EQ(b[0].texte,
                  "Renseignez le nom de votre boutique et vos infos dans Réglages — elles "
                  "apparaîtront sur les tickets.");
    }
    settings::set_many({{"nom_boutique", "  "}});  // blank is not a name
    {
        MainWindow w(utilisateur("admin", "admin"), toutes_les_sections());
        EXPECT_EQ(w.section_affichee, "reglages");
    }
    tk::essais::declencher_minuteries();
    EXPECT_TRUE(boites.relever().empty());  // the window went first: its timer with it
}

TEST_F(FenetrePrincipale, DeconnexionOuFermeture) {
    MainWindow a(utilisateur("admin", "admin"), toutes_les_sections());
    a.show();
    a.bouton_deconnexion->click();
    EXPECT_TRUE(a.relogin);
    EXPECT_TRUE(a.detruite());

    MainWindow b(utilisateur("admin", "admin"), toutes_les_sections());
    b.show();
    b.close();
    EXPECT_FALSE(b.relogin);
    EXPECT_TRUE(b.detruite());
}
