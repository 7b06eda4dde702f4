#include "ui/product_dialog.h"

#include <exception>

#include "base/config.h"
#include "core/qr_generator.h"
#include "base/texte.h"
#include "ui/nombres.h"

namespace ui {

using namespace toolkit;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString qs(const std::optional<std::string>& s) {
    return s ? qs(*s) : QString();
}

}  // namespace

ProductDialog::ProductDialog(QWidget* parent, std::optional<models::Produit> p,
                             std::function<void()> apres)
    : Dialogue(parent,
               p ? QStringLiteral("Modifier le produit") : QStringLiteral("Nouveau produit"), 440,
               560),
      produit(std::move(p)),
      on_save(std::move(apres)) {
    setObjectName("dialogue_produit");
    setAttribute(Qt::WA_DeleteOnClose);
    categories = models::lister_categories();
    QStringList noms;
    for (const auto& c : categories)
        noms << qs(c.nom);
    if (noms.isEmpty())
        noms << QStringLiteral("Autres");

    auto* pile = pile_verticale(this);
    auto* defilant = new CadreDefilant(this, Cadre::Fond::fenetre);
    empiler(pile, defilant, partout(20), Placement::remplir, 1);
    auto* formulaire = pile_verticale(defilant->contenu());

    auto ajouter = [&](const char* cle, const QString& libelle, QWidget* widget) {
        empiler(formulaire, (new Libelle(defilant->contenu(), libelle))->alignement(Qt::AlignLeft),
                vertical(8, 2), Placement::remplir);
        widget->setObjectName(QString::fromLatin1(cle));
        empiler(formulaire, widget, {}, Placement::remplir);
    };
    auto entree = [&](const char* cle, const QString& libelle, const QString& valeur) {
        auto* e = new Entree(defilant->contenu());
        e->setText(valeur);
        champs[cle] = e;
        ajouter(cle, libelle, e);
    };

    const bool edition = produit.has_value();
    entree("nom", QStringLiteral("Nom *"), edition ? qs(produit->nom) : QString());
    QString choix = noms.front();
    if (edition && produit->categorie)
        choix = qs(*produit->categorie);
    menu_categorie = new MenuOptions(defilant->contenu(), noms, choix);
    ajouter("categorie", QStringLiteral("Catégorie"), menu_categorie);
    entree("marque", QStringLiteral("Marque"), edition ? qs(produit->marque) : QString());
    entree("modele_compatible", QStringLiteral("Modèle compatible"),
           edition ? qs(produit->modele_compatible) : QString());
    entree("code_barres", QStringLiteral("Code-barres EAN/UPC (optionnel — scannable)"),
           edition ? qs(produit->code_barres) : QString());
    entree("prix_achat", QStringLiteral("Prix d'achat"),
           edition ? qs(nombres::ecrire_decimal(produit->prix_achat)) : QStringLiteral("0"));
    entree("prix_vente", QStringLiteral("Prix de vente *"),
           edition ? qs(nombres::ecrire_decimal(produit->prix_vente)) : QStringLiteral("0"));
    if (!edition)
        entree("quantite", QStringLiteral("Quantité initiale"), QStringLiteral("0"));
    entree("seuil_alerte", QStringLiteral("Seuil d'alerte"),
           QString::number(edition ? produit->seuil_alerte : config::SEUIL_ALERTE_DEFAUT));
    formulaire->addStretch(1);

    auto* rang = new Cadre(this);
    auto* boutons = rangee(rang);
    boutons->addStretch(1);
    bouton_enregistrer = new Bouton(rang, QStringLiteral("Enregistrer"), [this] { enregistrer(); });
    bouton_enregistrer->setObjectName("bouton_enregistrer");
    bouton_annuler = (new Bouton(rang, QStringLiteral("Annuler"), [this] {
                         fermer();
                     }))->couleurs("gray40", "gray30");
    bouton_annuler->setObjectName("bouton_annuler");
    boutons->addWidget(bouton_enregistrer);
    boutons->addSpacing(8);
    boutons->addWidget(bouton_annuler);
    empiler(pile, rang, cotes(20, 20, 0, 16), Placement::remplir);

    show();
    champs["nom"]->setFocus();
}

std::string ProductDialog::lu(const std::string& cle) const {
    return texte::trim(champs.at(cle)->texte());
}

std::optional<std::int64_t> ProductDialog::categorie_choisie() {
    std::string choix = menu_categorie->valeur().toStdString();
    if (choix.empty())
        return std::nullopt;
    for (const auto& c : categories) {
        if (c.nom == choix)
            return c.id;
    }
    // Only the lone "Autres" of an empty category list gets here.
    return models::ajouter_categorie(choix);
}

void ProductDialog::enregistrer() {
    std::string nom = lu("nom");
    if (nom.empty()) {
        boites::avertissement(this, QStringLiteral("Champ requis"),
                              QStringLiteral("Le nom est obligatoire."));
        return;
    }
    std::optional<std::int64_t> category_id = categorie_choisie();
    std::string marque = lu("marque");
    std::string modele = lu("modele_compatible");
    std::string code = lu("code_barres");

    auto prix = [&](const std::string& cle) -> std::optional<double> {
        std::string t = lu(cle);
        return t.empty() ? std::optional<double>(0.0) : nombres::lire_decimal(t);
    };
    std::optional<double> prix_achat = prix("prix_achat");
    std::optional<double> prix_vente = prix("prix_vente");
    std::optional<std::int64_t> seuil = config::SEUIL_ALERTE_DEFAUT;
    if (!lu("seuil_alerte").empty())
        seuil = nombres::lire_entier(lu("seuil_alerte")).valeur;
    if (!prix_achat || !prix_vente || !seuil) {
        boites::erreur(this, QStringLiteral("Erreur"),
                       QStringLiteral("Vérifiez les valeurs numériques (prix, seuil)."));
        return;
    }
    std::optional<std::string> code_barres;
    if (!code.empty())
        code_barres = code;

    if (produit) {
        models::modifier_produit(
            produit->id, {{"nom", nom},
                          {"category_id", category_id ? db::Valeur(*category_id) : db::Valeur()},
                          {"marque", marque},
                          {"modele_compatible", modele},
                          {"prix_achat", *prix_achat},
                          {"prix_vente", *prix_vente},
                          {"seuil_alerte", *seuil},
                          {"code_barres", code_barres ? db::Valeur(*code_barres) : db::Valeur()}});
    } else {
        creer(nom, category_id, marque, modele, *prix_achat, *prix_vente, *seuil, code_barres);
    }
    if (on_save)
        on_save();
    fermer();
}

void ProductDialog::creer(const std::string& nom, std::optional<std::int64_t> category_id,
                          const std::string& marque, const std::string& modele, double prix_achat,
                          double prix_vente, std::int64_t seuil,
                          const std::optional<std::string>& code) {
    // An unreadable initial quantity is no error: the product starts empty.
    std::int64_t quantite = nombres::lire_entier(lu("quantite")).valeur.value_or(0);
    auto [id, sku] = models::creer_produit(nom, category_id, marque, modele, prix_achat, prix_vente,
                                           quantite, seuil, std::nullopt, code);
    try {
        models::maj_qr_path(id, qr_generator::generer_qr(sku));
    } catch (const std::exception& e) {
        // The product is stored: the form must not stay open for a second, duplicate
        // save. Its QR picture is made again when its labels are printed.
        boites::erreur(this, QStringLiteral("Erreur"),
                       QStringLiteral("Produit créé.\nSKU : %1\nQR code non généré : %2")
                           .arg(qs(sku), QString::fromUtf8(e.what())));
        return;
    }
    boites::information(this, QStringLiteral("Créé"),
                        QStringLiteral("Produit créé.\nSKU : %1\nQR code généré.").arg(qs(sku)));
}

}  // namespace ui
