#pragma once

#include <cstdint>
#include <optional>

#include "core/auth.h"
#include "ui/panier.h"
#include "ui/toolkit/toolkit.h"
#include "ui/vue.h"

// The till: scan products into a cart, take the payment, record the sale and print its
// receipt; a scanned sale reference opens that sale's details.
namespace ui {

class POSView : public Vue {
public:
    explicit POSView(QWidget* parent, const auth::Utilisateur& user = {});

    // Focus to the scan entry; F2 on the main window validates from any section.
    void on_show() override;

    void sur_scan();
    void ajouter_au_panier(const models::Produit& p);
    std::optional<std::int64_t> ligne_selectionnee() const;
    void modifier_qte(std::int64_t delta);
    void retirer_ligne();
    void rafraichir();
    void calc_monnaie();
    void valider();
    void vider();
    void reimprimer();

    auth::Utilisateur current_user;
    Panier panier;
    std::optional<std::int64_t> derniere_vente;

    toolkit::Entree* entree_scan;
    toolkit::Bouton* bouton_ajouter;
    toolkit::TableColonnes* table;
    toolkit::Bouton* bouton_plus;
    toolkit::Bouton* bouton_moins;
    toolkit::Bouton* bouton_retirer;
    toolkit::Libelle* label_total;
    toolkit::Libelle* label_articles;
    toolkit::MenuOptions* menu_paiement;
    toolkit::Entree* entree_recu;
    toolkit::Libelle* label_monnaie;
    toolkit::Bouton* bouton_valider;
    toolkit::Bouton* bouton_vider;
    toolkit::Bouton* bouton_reimprimer;

private:
    QWidget* construire_panneau();
};

// One recorded sale as stored, with a reprint of its receipt. Shown when built; the
// caller does not wait for it.
class SaleDetailsDialog : public toolkit::Dialogue {
public:
    SaleDetailsDialog(QWidget* parent, std::int64_t sale_id);

    void reimprimer();

    std::int64_t sale_id;
    bool trouvee = false;
    toolkit::Libelle* titre = nullptr;
    std::vector<toolkit::Libelle*> infos;  // date, seller, payment, total
    toolkit::TableColonnes* table = nullptr;
    toolkit::Bouton* bouton_reimprimer = nullptr;
    toolkit::Bouton* bouton_fermer = nullptr;
};

}  // namespace ui
