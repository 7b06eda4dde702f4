// The products screen's reload over 10 000 and 100 000 products, with an empty search and
// with "sil" (one product in ten): the real view, offscreen, reloads its table as the end
// of a pause in typing does, then the event loop fits the columns and the table is drawn.
// Beside it, the raw windowed read: the core's page cache counting the filter's rows and
// reading the rows the screen shows, with no model, view or painting.
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_essai.h"
#include "core/fenetre_produits.h"
#include "ratio.h"
#include "ui/products_view.h"
#include "ui/toolkit/theme.h"

namespace {

// Built once; it goes before the application does (end of main).
std::unique_ptr<ui::ProductsView> g_vue;

ui::ProductsView& vue() {
    if (!g_vue) {
        g_vue = std::make_unique<ui::ProductsView>(nullptr);
        g_vue->resize(1100, 680);
        g_vue->show();
        QApplication::processEvents();
    }
    return *g_vue;
}

const char* recherche(const benchmark::State& state) {
    return state.range(1) ? "sil" : "";
}

QTreeView* table() {
    return vue().findChild<QTreeView*>("table_produits");
}

// Rows the table shows at once, at the view's size.
int lignes_visibles() {
    auto* t = static_cast<ui::toolkit::VueTable*>(table());
    return t->viewport()->height() / t->hauteur_ligne() + 1;
}

void BM_vue_produits(benchmark::State& state) {
    bench::magasin(static_cast<int>(state.range(0)));
    ui::ProductsView& v = vue();
    auto* entree = v.findChild<QLineEdit*>("entree_recherche");
    entree->setText(recherche(state));
    v.charger();
    QApplication::processEvents();
    for (auto _ : state) {
        v.charger();
        // What the user waits for: the columns fitted and the table drawn again.
        QApplication::processEvents();
        table()->viewport()->repaint();
    }
    state.counters["produits"] = table()->model()->rowCount();
}

void BM_fenetre_brute(benchmark::State& state) {
    bench::magasin(static_cast<int>(state.range(0)));
    const models::FiltreCatalogue filtre{recherche(state), std::nullopt, false};
    const int visibles = lignes_visibles();
    catalogue::FenetreProduits fenetre;
    for (auto _ : state) {
        fenetre.recharger(filtre);
        for (int i = 0; i < visibles; ++i)
            benchmark::DoNotOptimize(fenetre.produit(i));
    }
    state.counters["produits"] = static_cast<double>(fenetre.nombre());
}

void tailles(benchmark::internal::Benchmark* b) {
    b->ArgNames({"produits", "sil"})
        ->ArgsProduct({{10000, 100000}, {0, 1}})
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_vue_produits)->Apply(tailles);
BENCHMARK(BM_fenetre_brute)->Apply(tailles);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ui::toolkit::preparer_application();
    std::vector<bench::Paire> paires;
    for (const char* n : {"10000", "100000"})
        for (const char* s : {"0", "1"}) {
            const std::string args = std::string("/produits:") + n + "/sil:" + s;
            paires.push_back({"BM_vue_produits" + args, "BM_fenetre_brute" + args});
        }
    bench::lancer(argc, argv, paires);
    g_vue.reset();
    std::filesystem::remove_all(bench::racine());
}
