#include "ui/clients_view.h"
#include "ui/main_window.h"
#include "ui/pos_view.h"
#include "ui/products_view.h"
#include "ui/reports_view.h"
#include "ui/settings_view.h"
#include "ui/stocktake_view.h"
#include "ui/users_view.h"

// One line per section whose screen exists. A view built with the user:
//   {"caisse", avec_utilisateur<POSView>},
// a view built with its parent alone:
//   {"produits", avec_utilisateur<ProductsView>},

namespace ui {

namespace {

template <class V>
Vue* avec_utilisateur(QWidget* zone, const auth::Utilisateur& user) {
    return new V(zone, user);
}

template <class V>
Vue* sans_utilisateur(QWidget* zone, const auth::Utilisateur&) {
    return new V(zone);
}

}  // namespace

const Fabriques& fabriques_sections() {
    static const Fabriques fabriques = {
        {"caisse", avec_utilisateur<POSView>},
        {"produits", avec_utilisateur<ProductsView>},
        {"rapports", avec_utilisateur<ReportsView>},
        {"utilisateurs", avec_utilisateur<UsersView>},
        {"reglages", sans_utilisateur<SettingsView>},
        {"inventaire", avec_utilisateur<StocktakeView>},
        {"clients", avec_utilisateur<ClientsView>},
    };
    return fabriques;
}

}  // namespace ui
