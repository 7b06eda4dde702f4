/*
 * Shows one sale in a dialog: its date, seller, payments and total, its lines in a table, and
 * actions to send a WhatsApp link, reprint the receipt and, for the admin and vendeur roles, start
 * a return. The constructor reads sales::detail_vente once. A sale that is not found gets only a
 * message and a close button, and the table, the fully-returned notice and the buttons are never
 * built. When ReturnDialog records a return, its enregistre signal re-runs maj_retours, which
 * shows the fully-returned notice and disables the return button. Printing and opening the browser
 * run in the background, and only their failures come back to the window.
 */
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/config.h"
#include "base/erreurs.h"
#include "core/historique.h"
#include "core/retours.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "ui/pos_view.h"
#include "ui/return_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Table model for the sale's lines. It gives ModeleTable five columns with their header, width and
// alignment, and rows are keyed by the line's id.
class ModeleLignesVente : public ModeleTable<sales::LigneDetailVente> {
public:
    enum Colonne { Sku, Article, Quantite, PrixUnitaire, SousTotal };
    explicit ModeleLignesVente(QObject* parent)
        : ModeleTable(parent, {{"SKU", 90, Qt::AlignHCenter},
                               {"Article", 200, Qt::AlignLeft},
                               {"Qté", 50, Qt::AlignHCenter},
                               {"Prix U.", 80, Qt::AlignRight},
                               {"Sous-total", 90, Qt::AlignRight}}) {}

protected:
    // Unit prices and subtotals use format_nombre, without the currency, unlike the total in the
    // header, which uses format_prix.
    QString texte(const sales::LigneDetailVente& l, int colonne) const override {
        switch (colonne) {
            case Sku:
                return qs(l.sku);
            case Article:
                return qs(l.nom);
            case Quantite:
                return QString::number(l.quantite);
            case PrixUnitaire:
                return qs(config::format_nombre(l.prix_unitaire));
            case SousTotal:
                return qs(config::format_nombre(l.sous_total));
        }
        // Reached only for a column number outside the enum; the cell is left empty.
        return {};
    }
    std::int64_t id_de(const sales::LigneDetailVente& l) const override { return l.id; }
};

}  // namespace

SaleDetailsDialog::SaleDetailsDialog(QWidget* parent, std::int64_t id,
                                     const auth::Utilisateur& user)
    : QDialog(parent), m_sale_id(id), m_user(user) {
    setObjectName("details_vente");
    setWindowTitle(QStringLiteral("Vente #%1").arg(id));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 460);
    // Read once: after a return, the lines and total shown are not re-read, and only the return
    // state is refreshed.
    sales::DetailVente detail = sales::detail_vente(m_sale_id);
    m_trouvee = detail.vente.has_value();
    auto* pile = pile_verticale(this);

    // Both layouts share this close button. Being the default button that rejects, it lets Enter
    // close the window.
    auto bouton_fermer = [this](QWidget* parent, const char* role) {
        auto* b = bouton(parent, QStringLiteral("Fermer"), role);
        b->setObjectName("bouton_fermer");
        b->setDefault(true);
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
        return b;
    };

    // On this early return maj_retours is never called, since m_retour_complet does not exist on
    // this path.
    if (!m_trouvee) {
        auto* titre = libelle(this, QStringLiteral("Vente #%1 introuvable.").arg(m_sale_id), 14,
                              true, "danger");
        titre->setObjectName("titre");
        empiler(pile, titre, vertical(40, 40));
        empiler(pile, bouton_fermer(this, "primaire"), vertical(10, 10));
        pile->addStretch(1);
        return;
    }

    const sales::Vente& v = *detail.vente;
    auto* c = cadre(this);
    pile->addLayout(entoure(c, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(c);

    auto* titre = libelle(c, QStringLiteral("Vente #%1").arg(v.id), 20, true);
    titre->setObjectName("titre");
    empiler(contenu, titre, {}, Placement::remplir);
    // A missing seller and an empty one both show as a dash.
    std::string vendeur = v.vendeur.value_or("");
    for (const QString& ligne :
         {QStringLiteral("Date : %1").arg(qs(v.date)),
          QStringLiteral("Vendeur : %1").arg(vendeur.empty() ? QStringLiteral("—") : qs(vendeur)),
          QStringLiteral("Paiement : %1").arg(resume_paiements(paiements::paiements_vente(v.id))),
          QStringLiteral("Total : %1").arg(qs(config::format_prix(v.total)))}) {
        auto* l = libelle(c, ligne);
        l->setObjectName("infos");
        empiler(contenu, l, vertical(2, 0), Placement::remplir);
    }
    empiler(contenu, libelle(c, QStringLiteral("Articles :"), 0, true), vertical(12, 4),
            Placement::remplir);

    auto* modele = new ModeleLignesVente(this);
    modele->recharger(detail.lignes);
    auto* table = new VueTable(c, modele);
    table->setObjectName("table_lignes");
    // Sized for eight visible rows; the stretch factor 1 gives the table the remaining height.
    table->lignes_visibles(8);
    empiler(contenu, table, {}, Placement::remplir, 1);
    // Its visibility is set by maj_retours at the end of the constructor and after each return.
    m_retour_complet =
        libelle(c, QStringLiteral("Vente entièrement retournée."), 0, true, "alerte");
    m_retour_complet->setObjectName("retour_complet");
    empiler(contenu, m_retour_complet, vertical(8, 0), Placement::remplir);

    // On its own line: the window keeps its width.
    auto* whatsapp = bouton(c, QStringLiteral("Envoyer par WhatsApp"), "neutre");
    whatsapp->setObjectName("bouton_whatsapp");
    connect(whatsapp, &QPushButton::clicked, this, protege(this, [this] { envoyer_whatsapp(); }));
    empiler(contenu, whatsapp, vertical(8, 0), Placement::gauche);

    auto* boutons = cadre(c);
    auto* rang = rangee(boutons);
    auto* reimprimer = bouton(boutons, QStringLiteral("🖨  Réimprimer le ticket"));
    reimprimer->setObjectName("bouton_reimprimer");
    connect(reimprimer, &QPushButton::clicked, this, protege(this, [this] { this->reimprimer(); }));
    rang->addWidget(reimprimer);
    // maj_retours tests m_retour because the constructor creates it only for these two roles.
    if (m_user.role == "admin" || m_user.role == "vendeur") {
        m_retour = bouton(boutons, QStringLiteral("Retour…"), "danger");
        m_retour->setObjectName("bouton_retour");
        connect(m_retour, &QPushButton::clicked, this, protege(this, [this] { retourner(); }));
        rang->addSpacing(8);
        rang->addWidget(m_retour);
    }
    rang->addStretch(1);
    rang->addWidget(bouton_fermer(boutons, "neutre"));
    empiler(contenu, boutons, vertical(10, 0), Placement::remplir);
    // Sets the notice and the return button from the current return state before the dialog is
    // first shown.
    maj_retours();
}

void SaleDetailsDialog::envoyer_whatsapp() {
    std::optional<QString> numero =
        boites::saisie(this, QStringLiteral("Envoyer par WhatsApp"),
                       QStringLiteral("Numéro WhatsApp du client (avec l'indicatif du pays) :"));
    // A cancelled prompt does nothing. lien_whatsapp builds the link from the sale and the typed
    // number; its ErreurMetier is shown in an error box and nothing is opened.
    if (!numero)
        return;
    std::string lien;
    try {
        lien = historique::lien_whatsapp(m_sale_id, ss(*numero));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // The browser opens off the window's thread; nothing comes back unless it failed.
    en_arriere_plan<ticket::Lancement>(
        this, [lien] { return ticket::ouvrir_fichier_avec_raison(lien); },
        [this](ticket::Lancement l) {
            // A browser still running when the wait ends has the page on screen.
            if (!l.reussi() && !l.hors_delai)
                proteger(this, [&] {
                    // Uses a fixed message when the launch gave no reason.
                    boites::erreur(this, QStringLiteral("WhatsApp"),
                                   l.raison.empty() ? QStringLiteral("Le navigateur n'a pas pu "
                                                                     "être ouvert.")
                                                    : qs(l.raison));
                });
        });
}

void SaleDetailsDialog::maj_retours() {
    // Re-reads the return state from the store each time, so it counts every return recorded for
    // the sale.
    const bool complet = retours::etat_retours(m_sale_id).entierement_retournee();
    m_retour_complet->setVisible(complet);
    if (m_retour)
        m_retour->setEnabled(!complet);
}

void SaleDetailsDialog::retourner() {
    // A new return window each time. It deletes itself when closed, so nothing here keeps a
    // pointer to it.
    auto* d = new ReturnDialog(this, m_sale_id, m_user);
    // The refresh runs only when a return is recorded, not when the return window is cancelled.
    connect(d, &ReturnDialog::enregistre, this,
            [this] { proteger(this, [this] { maj_retours(); }); });
    // open() shows the window and returns at once; the refresh then runs later, from the signal.
    d->open();
}

void SaleDetailsDialog::reimprimer() {
    // A copy, in its own file, printed off the window's thread; only a failure comes back.
    en_arriere_plan<std::optional<std::string>>(
        this,
        [id = m_sale_id] {
            // The sale id is captured by value, so the job never reads this from the background
            // thread.
            return ticket::echec_impression([&] { return ticket::imprimer_ticket(id, true); });
        },
        [this](std::optional<std::string> raison) {
            // Success shows nothing.
            if (raison)
                boites::erreur(this, QStringLiteral("Erreur"),
                               QStringLiteral("Impression impossible : %1").arg(qs(*raison)));
        });
}

}  // namespace ui
