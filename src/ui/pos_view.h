#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/auth.h"
#include "core/catalogue.h"
#include "core/clients.h"
#include "core/paiements.h"
#include "core/panier.h"
#include "core/rafale.h"
#include "core/reglement.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QVBoxLayout;
class QKeyEvent;
class QPushButton;

// The till: scan products into a cart, take the payment, record the sale and print its
// receipt; a scanned sale reference opens that sale's details.
namespace ui {

class ClientPanel;

// The cart's lines: SKU, article, unit price (retail or wholesale), quantity, the line's
// discount, its total after that discount.
class ModelePanier : public toolkit::ModeleTable<panier::EntreePanier> {
public:
    enum Colonne { Sku, Article, PrixUnitaire, Quantite, Remise, SousTotal };
    ModelePanier(QObject* parent, const panier::Panier& panier);

protected:
    QString texte(const panier::EntreePanier& e, int colonne) const override;
    std::int64_t id_de(const panier::EntreePanier& e) const override { return e.produit.id; }

private:
    const panier::Panier& m_panier;
};

// The instant (ms) of a key whose event carries none, as keys sent by a program do. Tests
// put their own clock here.
std::function<std::int64_t()>& horloge_touches();

// How a sale was paid, in one line: "Espèces" for one payment, "Mobile Money (réf. 7F3K)
// 3 000 FCFA, Espèces 1 000 FCFA" for several.
QString resume_paiements(const paiements::PaiementsVente& p);

// Its widgets are named "entree_scan", the message strip under it "bandeau" (with
// "message_titre", "message" and "bouton_reessayer"; it also says when the server is
// unreachable, until it answers again), "table_panier", "bouton_plus",
// "bouton_moins", "bouton_retirer", "bouton_mouvement_caisse", "bouton_cloture",
// "bouton_ouvrir_tiroir" (Shift+F6), "label_total", "label_articles", the payments panel
// ("menu_paiement", "entree_reference" shown for a mode that requires it, "entree_recu" the amount,
// "bouton_ajouter_paiement", "liste_paiements", "label_reste", "label_monnaie", and the
// customer of a sale on account, "zone_client": see ClientPanel), the last
// sale's result in its place until the next scan ("resultat_vente" with "resultat_titre",
// "resultat_details", "resultat_rendre" and "resultat_monnaie"), the drawer's opening in place of
// the payment controls while it is closed ("zone_ouverture" with "entree_fond" and
// "bouton_ouvrir_caisse"), "bouton_valider", "bouton_vider", "bouton_reimprimer",
// "bouton_attente" (F11), "bouton_reprendre_ticket" (F12), "bouton_mes_ventes" (F5),
// "bouton_reglement_client" (Shift+F7, a customer's repayment); the
// discounts ("bouton_remise" F9 for the selected line, "bouton_remise_ticket" Shift+F9 for
// the ticket, "bouton_gros" F10 for wholesale prices, "label_remise" under the total,
// "zone_remise" with "titre_remise" and "entree_remise"), and an administrator's
// authorisation in the panel ("zone_autorisation" with "motif_autorisation",
// "entree_admin", "entree_admin_mdp", "bouton_autoriser").
// A scanner's code reaches the cart whatever control of the till has the keyboard.
class POSView : public Vue {
public:
    explicit POSView(QWidget* parent, const auth::Utilisateur& user = {});

    // Focus to the scan entry. Alone in its window, F2 validates there.
    void on_show() override;
    // With a cart, asks before it is dropped; yes empties it.
    bool peut_quitter() override;

    void sur_scan();
    // A code as scanned: a sale reference opens that sale, anything else is looked up.
    void traiter_code(std::string code);
    void ajouter_au_panier(const catalogue::Produit& p, std::int64_t n = 1);
    void modifier_qte(std::int64_t delta);
    // F4 or a double click on a quantity: the selected line's quantity, typed.
    void saisir_qte();
    void retirer_ligne();
    void rafraichir();
    // The caps of the cart read again after another till sold or received.
    void relire_stocks();
    // Enter in the amount or reference: the typed payment (no amount: what is left to pay).
    void ajouter_paiement();
    // Delete in the list: the selected payment.
    void retirer_paiement();
    // F2: the sale, paid as the payments panel says, when it covers the total. While the
    // server cannot be reached, refused with nothing written and the cart kept.
    void valider();
    // The server is tried again: back, the strip's warning goes; still away, another try
    // follows after DELAI_RECONNEXION_MS.
    void reconnecter();
    static constexpr int DELAI_RECONNEXION_MS = 2000;
    bool serveur_perdu() const { return m_serveur_perdu; }
    // The drawer opened with the float typed in the panel (empty: 0).
    void ouvrir_caisse();
    // F6: cash put in or taken out of the cashier's open drawer.
    void mouvement_caisse();
    // Shift+F6: the drawer opened with no cash taken, for those allowed, and recorded; a
    // refusal or a printer that fails is said in the strip.
    void ouvrir_tiroir();
    // F8: the drawer counted and closed.
    void cloturer_caisse();
    // F7, or the credit mode chosen: the customer of a sale on account, searched.
    void choisir_client();
    // Shift+F7: a customer's repayment taken at the till, the customer searched first; its
    // cash counts in the drawer as on the customer's sheet, and its receipt prints.
    void reglement_client();
    void encaisser_reglement(const clients::Client& c);
    // "Vider le panier": asks first when the cart holds something.
    void vider();
    void reimprimer();
    // F11: the cart parked with an optional label, the till free for the next customer.
    void mettre_en_attente();
    // F12: a parked ticket chosen and brought back into the cart (the cart in hand parked
    // first, when the cashier agrees), its prices and stock read again.
    void reprendre_ticket();
    void reprendre_ticket(std::int64_t ticket_id);
    // F5: the cashier's own sales of the day, to reprint or return one.
    void mes_ventes();
    // F9 / Shift+F9: the discount entry for the selected line or the whole ticket.
    void ouvrir_remise(bool ticket);
    // Enter in the discount entry: applied, or refused in the strip.
    void appliquer_remise();
    // F10: wholesale prices on or off.
    void basculer_gros();
    // Enter in the administrator's password: the sale authorised, or refused in the strip.
    void autoriser();

    const auth::Utilisateur& current_user() const { return m_user; }
    const panier::Panier& contenu() const { return m_panier; }
    std::optional<std::int64_t> derniere_vente() const { return m_derniere_vente; }
    const std::vector<paiements::Paiement>& paiements_saisis() const {
        return m_reglement.paiements();
    }
    const paiements::Reglement& reglement() const { return m_reglement; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    QWidget* construire_panneau();
    QWidget* construire_remises(QWidget* panneau);
    // The discounts' lines under the total, and the authorisation asked when the cart needs
    // one (an authorisation given for another cart is dropped).
    void maj_remises();
    // What an authorisation was given for: the cart's lines and terms.
    std::string signature_panier() const;
    QWidget* construire_scan();
    // "Mettre en attente (F11)" and "Reprendre (F12)", side by side.
    void ajouter_boutons_attente(QWidget* panneau, QVBoxLayout* pile);
    // "Règlement client (Maj+F7)".
    void ajouter_bouton_reglement(QWidget* panneau, QVBoxLayout* pile);
    // The strip under the scan entry: a warning (with a short beep) until the next scan
    // or action, and a retry button for a receipt that did not print.
    void avertir(const QString& titre, const QString& texte, bool bip = true);
    void effacer_message();
    void imprimer(std::int64_t sale_id, bool duplicata);
    // The shop's modes read again; true when no payment had to be taken back.
    bool charger_modes();
    // Payments taken back, said in the strip.
    void signaler(const std::vector<paiements::Retrait>& retraits);
    void maj_paiements();
    // The cart and the payments emptied for the next customer, in the default mode.
    void remettre_a_zero();
    void montrer_resultat(const paiements::VentePayee& vente);
    void cacher_resultat();
    // A sale with a payment in a credit mode, recorded on the chosen customer's account
    // (`vente` set), or stopped with the reason in the strip and the panel asking for the
    // customer or an administrator; `sans_credit` when no payment is in a credit mode.
    enum class IssueCredit { sans_credit, vendue, arretee };
    IssueCredit vente_a_credit(const std::vector<sales::LignePanier>& lignes,
                               const std::vector<paiements::Paiement>& payes,
                               const std::optional<std::int64_t>& session,
                               const sales::Conditions& conditions, paiements::VentePayee& vente);
    // Shows the drawer's opening when the cashier has none open.
    void maj_caisse();
    // The cashier's open drawer for a sale or a movement; false when it is to be opened
    // (the panel asks its float) or a drawer of an earlier day must be counted first (said
    // in the strip).
    bool session_prete(std::optional<std::int64_t>& session);
    void valider_vente();
    // Runs `action`; a lost server stops it and says so in the strip (other failures go on).
    void sans_serveur_perdu(const std::function<void()>& action);
    void signaler_serveur_perdu();
    // A key for another control of the till than the scan entry: true when it ended a
    // scanner's burst, whose keys are taken back from that control and go to the cart.
    bool touche_ailleurs(QWidget* cible, const QKeyEvent& touche);

    auth::Utilisateur m_user;
    panier::Panier m_panier;
    std::optional<std::int64_t> m_derniere_vente;
    bool m_f2_lie = false;
    // The cart's sale key, made when its checkout first starts and kept until the sale is
    // recorded or the cart emptied: a retry after a lost server is found, not doubled.
    std::optional<std::string> m_cle_vente;
    bool m_serveur_perdu = false;

    ModelePanier* m_modele;
    QLineEdit* m_scan;
    toolkit::VueTable* m_table;
    QLabel* m_total;
    QLabel* m_articles;
    paiements::Reglement m_reglement{0, {}};
    rafale::Detecteur m_rafale;
    // What the control held before each key of the current run: given back from where a
    // scanner's code began.
    std::vector<std::function<void()>> m_rendre;

    QComboBox* m_paiement;
    QLineEdit* m_reference;
    QLineEdit* m_recu;
    QListWidget* m_liste;
    ClientPanel* m_client_panel;
    QLabel* m_reste;
    QLabel* m_monnaie;
    QWidget* m_suivi;
    QWidget* m_saisie;
    QWidget* m_ouverture;
    QLineEdit* m_fond;
    QFrame* m_resultat;
    QLabel* m_resultat_titre;
    QLabel* m_resultat_details;
    QLabel* m_resultat_rendre;
    QLabel* m_resultat_monnaie;
    QFrame* m_bandeau;
    QLabel* m_message_titre;
    QLabel* m_message;
    QPushButton* m_reessayer;
    std::optional<std::int64_t> m_a_reimprimer;

    QLabel* m_remise_info;
    QWidget* m_zone_remise;
    QLabel* m_titre_remise;
    QLineEdit* m_entree_remise;
    std::optional<std::int64_t> m_remise_ligne;  // the line being discounted; none: the ticket
    QPushButton* m_gros;
    QWidget* m_zone_autorisation;
    QLabel* m_motif;
    QLineEdit* m_admin;
    QLineEdit* m_admin_mdp;
    std::optional<remises::Autorisation> m_autorisation;
    std::string m_signature_autorisee;
    std::optional<double> m_limite = 0.0;  // the cashier's largest discount, in percent
};

// One recorded sale as stored, with a reprint of its receipt and, for administrators and
// cashiers, its returns. Its widgets are named "titre", "infos" (date, seller, payment,
// total), "table_lignes", "retour_complet" (shown once every line is given back),
// "bouton_reimprimer", "bouton_whatsapp", "bouton_retour" and "bouton_fermer". It deletes itself
// when closed.
class SaleDetailsDialog : public QDialog {
    Q_OBJECT
public:
    SaleDetailsDialog(QWidget* parent, std::int64_t sale_id, const auth::Utilisateur& user = {});

    void reimprimer();
    // "Retour…": the return dialog of this sale.
    void retourner();
    // "Envoyer par WhatsApp": the receipt as a WhatsApp message to the number asked, opened
    // in the browser.
    void envoyer_whatsapp();
    bool trouvee() const { return m_trouvee; }
    std::int64_t sale_id() const { return m_sale_id; }

private:
    void maj_retours();

    std::int64_t m_sale_id;
    auth::Utilisateur m_user;
    bool m_trouvee = false;
    QLabel* m_retour_complet = nullptr;
    QPushButton* m_retour = nullptr;
};

}  // namespace ui
