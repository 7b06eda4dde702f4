#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "core/auth.h"
#include "core/paiements.h"
#include "core/panier.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The till: scan products into a cart, take the payment, record the sale and print its
// receipt; a scanned sale reference opens that sale's details.
namespace ui {

// The cart's lines: SKU, article, unit price, quantity, line total.
class ModelePanier : public toolkit::ModeleTable<panier::EntreePanier> {
public:
    enum Colonne { Sku, Article, PrixUnitaire, Quantite, SousTotal };
    explicit ModelePanier(QObject* parent);

protected:
    QString texte(const panier::EntreePanier& e, int colonne) const override;
    std::int64_t id_de(const panier::EntreePanier& e) const override { return e.produit.id; }
};

// How a sale was paid, in one line: "Espèces" for one payment, "Mobile Money (réf. 7F3K)
// 3 000 FCFA, Espèces 1 000 FCFA" for several.
QString resume_paiements(const paiements::PaiementsVente& p);

// Its widgets are named "entree_scan", the message strip under it "bandeau" (with
// "message_titre", "message" and "bouton_reessayer"), "table_panier", "bouton_plus",
// "bouton_moins", "bouton_retirer", "bouton_mouvement_caisse", "bouton_cloture",
// "label_total", "label_articles", the payments panel ("menu_paiement",
// "entree_reference" shown for a mode that requires it, "entree_recu" the amount,
// "bouton_ajouter_paiement", "liste_paiements", "label_reste", "label_monnaie"),
// "bouton_valider", "bouton_vider", "bouton_reimprimer".
class POSView : public Vue {
public:
    explicit POSView(QWidget* parent, const auth::Utilisateur& user = {});

    // Focus to the scan entry. Alone in its window, F2 validates there.
    void on_show() override;
    // With a cart, asks before it is dropped; yes empties it.
    bool peut_quitter() override;

    void sur_scan();
    void ajouter_au_panier(const models::Produit& p, std::int64_t n = 1);
    void modifier_qte(std::int64_t delta);
    // F4 or a double click on a quantity: the selected line's quantity, typed.
    void saisir_qte();
    void retirer_ligne();
    void rafraichir();
    void calc_monnaie();
    // Enter in the amount or reference: the typed payment (no amount: what is left to pay).
    void ajouter_paiement();
    // Delete in the list: the selected payment.
    void retirer_paiement();
    // F2: the typed payment, or what is left in the selected mode, then the sale.
    void valider();
    // F6: cash put in or taken out of the cashier's open drawer.
    void mouvement_caisse();
    // F8: the drawer counted and closed.
    void cloturer_caisse();
    void vider();
    void reimprimer();

    const auth::Utilisateur& current_user() const { return m_user; }
    const panier::Panier& contenu() const { return m_panier; }
    std::optional<std::int64_t> derniere_vente() const { return m_derniere_vente; }
    const std::vector<paiements::Paiement>& paiements_saisis() const { return m_saisis; }

private:
    QWidget* construire_panneau();
    QWidget* construire_scan();
    // The strip under the scan entry: a warning (with a short beep) until the next scan
    // or action, and a retry button for a receipt that did not print.
    void avertir(const QString& titre, const QString& texte);
    void effacer_message();
    void imprimer(std::int64_t sale_id, bool duplicata);
    void charger_modes();
    // The payments entered, checked again against the cart's current total.
    paiements::Reglement reglement();
    void maj_paiements();
    // The cashier's open drawer for a sale or a movement: asks the opening float when none
    // is open; false when the float was not given or a drawer of an earlier day must be
    // counted first (said in the strip).
    bool session_prete(std::optional<std::int64_t>& session);

    auth::Utilisateur m_user;
    panier::Panier m_panier;
    std::optional<std::int64_t> m_derniere_vente;
    bool m_f2_lie = false;

    ModelePanier* m_modele;
    QLineEdit* m_scan;
    toolkit::VueTable* m_table;
    QLabel* m_total;
    QLabel* m_articles;
    std::vector<paiements::ModePaiement> m_modes;
    std::vector<paiements::Paiement> m_saisis;
    bool m_especes_tapees = false;  // a cash amount was typed: the change is told

    QComboBox* m_paiement;
    QLineEdit* m_reference;
    QLineEdit* m_recu;
    QListWidget* m_liste;
    QLabel* m_reste;
    QLabel* m_monnaie;
    QFrame* m_bandeau;
    QLabel* m_message_titre;
    QLabel* m_message;
    QPushButton* m_reessayer;
    std::optional<std::int64_t> m_a_reimprimer;
};

// One recorded sale as stored, with a reprint of its receipt and, for administrators and
// cashiers, its returns. Its widgets are named "titre", "infos" (date, seller, payment,
// total), "table_lignes", "retour_complet" (shown once every line is given back),
// "bouton_reimprimer", "bouton_retour" and "bouton_fermer". It deletes itself when closed.
class SaleDetailsDialog : public QDialog {
    Q_OBJECT
public:
    SaleDetailsDialog(QWidget* parent, std::int64_t sale_id, const auth::Utilisateur& user = {});

    void reimprimer();
    // "Retour…": the return dialog of this sale.
    void retourner();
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
