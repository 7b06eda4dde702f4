/*
 * Builds the discounts tab: two read-only table models and a widget that stacks a period chooser,
 * a period label, the discounts table by day and cashier with its total line, and the below-cost
 * sales table. Figures reach the tab by two paths. A period taken in the ChoixPeriode goes to
 * afficher, which reads both lists from reports for those bounds. montrer_jour takes lists the
 * caller has already read and only switches the chooser to "jour". Both paths end in montrer,
 * which numbers and sums the discount rows, reloads both models and rewrites the two labels.
 */
#include "ui/reports_remises.h"

#include <QLabel>
#include <QVBoxLayout>

#include "base/config.h"
#include "ui/reports_caisse.h"
#include "ui/reports_textes.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {

// Every amount in both tables and in the total line goes through config::format_prix.
QString prix(double montant) {
    return qs(config::format_prix(montant));
}

}  // namespace

// Each entry gives a column's title, width and alignment. Their order must follow the Colonne
// enum, because texte switches on the same index.
ModeleRemises::ModeleRemises(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("Date"), 90, Qt::AlignHCenter},
                           {QStringLiteral("Vendeur"), 120, Qt::AlignLeft},
                           {QStringLiteral("Ventes remisées"), 120, Qt::AlignRight},
                           {QStringLiteral("Remises"), 110, Qt::AlignRight},
                           {QStringLiteral("Autorisées"), 90, Qt::AlignRight},
                           {QStringLiteral("Autorisées par"), 160, Qt::AlignLeft}}) {}

// Each column shows one field of the entry. The row's rank never appears as a cell; it only serves
// id_de as the row's id.
QString ModeleRemises::texte(const LigneRemise& l, int colonne) const {
    const reports::EntreeRemise& e = l.entree;
    switch (colonne) {
        case Date:
            return qs(reports::jour_affiche(e.jour));
        case Vendeur:
            return qs(e.vendeur);
        case Ventes:
            return QString::number(e.nb);
        case Montant:
            return prix(e.montant);
        case Autorisees:
            return QString::number(e.nb_autorisees);
        case Par:
            return qs(e.autorisees_par);
    }
    // A column index outside the enum gives an empty cell.
    return {};
}

ModeleSousCout::ModeleSousCout(QObject* parent)
    : ModeleTable(parent, {{QStringLiteral("N°"), 60, Qt::AlignHCenter},
                           {QStringLiteral("Date"), 130, Qt::AlignHCenter},
                           {QStringLiteral("Vendeur"), 120, Qt::AlignLeft},
                           {QStringLiteral("Montant"), 110, Qt::AlignRight},
                           {QStringLiteral("Coût"), 110, Qt::AlignRight},
                           {QStringLiteral("Autorisée par"), 140, Qt::AlignLeft}}) {}

QString ModeleSousCout::texte(const reports::VenteSousCout& v, int colonne) const {
    switch (colonne) {
        case Numero:
            return QString::number(v.id);
        case Date:
            return ui::detail::date_courte(v.date);
        case Vendeur:
            return qs(v.vendeur);
        case Montant:
            return prix(v.net);
        case Cout:
            return prix(v.cout);
        case Par:
            // A sale with no authoriser shows a dash, not an empty cell.
            return v.autorisee_par ? qs(*v.autorisee_par) : QStringLiteral("—");
    }
    return {};
}

DiscountsTab::DiscountsTab(QWidget* parent) : QWidget(parent) {
    auto* pile = pile_verticale(this);
    // The chooser is keyed "remises" and given its two date-entry names. Its callback hands the
    // chosen bounds, either of which may be absent, to afficher.
    m_choix =
        new ChoixPeriode(this, "remises", {"entree_remises_du", "entree_remises_au"},
                         [this](const std::optional<std::string>& debut,
                                const std::optional<std::string>& fin) { afficher(debut, fin); });
    empiler(pile, m_choix, vertical(6, 4), Placement::remplir);
    m_periode = libelle(this, {}, 13, true);
    m_periode->setObjectName("label_periode_remises");
    empiler(pile, m_periode, cotes(8, 8, 0, 6), Placement::gauche);

    auto titre = [&](const QString& texte) {
        empiler(pile, libelle(this, texte, 0, true), cotes(8, 8, 4, 2), Placement::gauche);
    };
    titre(QStringLiteral("Remises accordées, par jour et vendeur"));
    m_remises = new ModeleRemises(this);
    auto* remises = new VueTable(this, m_remises);
    remises->setObjectName("table_remises");
    remises->barre_verticale();
    // The discounts table is stacked with 3 as its last argument, against 2 for the below-cost
    // table further down.
    empiler(pile, remises, {}, Placement::remplir, 3);
    // Empty until montrer writes the total.
    m_total = libelle(this, {}, 0, false, "discret");
    m_total->setObjectName("label_total_remises");
    empiler(pile, m_total, cotes(8, 8, 2, 6), Placement::gauche);

    titre(QStringLiteral("Ventes sous le coût"));
    m_sous_cout = new ModeleSousCout(this);
    auto* sous_cout = new VueTable(this, m_sous_cout);
    sous_cout->setObjectName("table_sous_cout");
    sous_cout->barre_verticale();
    empiler(pile, sous_cout, {}, Placement::remplir, 2);
}

void DiscountsTab::charger(const std::string& periode) {
    // The tab keeps no period of its own; the name only goes to the chooser.
    m_choix->charger(periode);
}

void DiscountsTab::montrer_jour(std::vector<reports::EntreeRemise> remises,
                                std::vector<reports::VenteSousCout> sous_cout) {
    // The chooser is switched to "jour", and its bounds are reused only for the period label. The
    // lists passed in are shown as they are, not read again.
    const rapports::Periode p = m_choix->montrer("jour");
    montrer(p.debut, p.fin, std::move(remises), std::move(sous_cout));
}

void DiscountsTab::afficher(const std::optional<std::string>& debut,
                            const std::optional<std::string>& fin) {
    // Both reports are read for the same bounds, so the two tables always cover one period.
    montrer(debut, fin, reports::remises_par_vendeur(debut, fin),
            reports::ventes_sous_cout(debut, fin));
}

void DiscountsTab::montrer(const std::optional<std::string>& debut,
                           const std::optional<std::string>& fin,
                           std::vector<reports::EntreeRemise> remises,
                           std::vector<reports::VenteSousCout> sous_cout) {
    // Each row's rank is taken from lignes.size() before the push, so ranks run 0, 1, 2… in the
    // order given. With two entries of 3 sales for 1 000 and 5 sales for 2 500, total is 3 500 and
    // ventes is 8.
    std::vector<LigneRemise> lignes;
    double total = 0;
    std::int64_t ventes = 0;
    for (reports::EntreeRemise& e : remises) {
        total += e.montant;
        ventes += e.nb;
        lignes.push_back({static_cast<std::int64_t>(lignes.size()), std::move(e)});
    }
    m_remises->recharger(std::move(lignes));
    m_sous_cout->recharger(std::move(sous_cout));
    m_periode->setText(detail::periode_en_mots(debut, fin));
    // The test counts discounted sales, not rows, so a list whose entries all have nb zero still
    // shows the no-discount text.
    m_total->setText(ventes == 0 ? QStringLiteral("Aucune remise sur la période.")
                                 : QStringLiteral("%1 vente(s) remisée(s), %2 de remises en tout.")
                                       .arg(ventes)
                                       .arg(prix(total)));
}

}  // namespace ui
