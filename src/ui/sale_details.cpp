#include "base/config.h"
#include "core/sales.h"
#include "core/ticket.h"
#include "ui/pos_view.h"

namespace ui {

using namespace toolkit;

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

SaleDetailsDialog::SaleDetailsDialog(QWidget* parent, std::int64_t id)
    : Dialogue(parent, QStringLiteral("Vente #%1").arg(id), 520, 460, false), sale_id(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    sales::DetailVente detail = sales::detail_vente(sale_id);
    trouvee = detail.vente.has_value();
    auto* pile = pile_verticale(this);

    if (!trouvee) {
        titre = (new Libelle(this, QStringLiteral("Vente #%1 introuvable.").arg(sale_id), 14, true))
                    ->couleur("#e06464");
        empiler(pile, titre, vertical(40, 40));
        bouton_fermer = new Bouton(this, "Fermer", [this] { fermer(); });
        empiler(pile, bouton_fermer, vertical(10, 10));
        pile->addStretch(1);
        show();
        return;
    }

    const sales::Vente& v = *detail.vente;
    auto* cadre = new Cadre(this);
    pile->addLayout(entoure(cadre, partout(18), Placement::remplir, true));
    auto* contenu = pile_verticale(cadre);

    titre = (new Libelle(cadre, QStringLiteral("Vente #%1").arg(v.id), 20, true))
                ->alignement(Qt::AlignLeft);
    empiler(contenu, titre, {}, Placement::remplir);
    std::string vendeur = v.vendeur.value_or("");
    for (const QString& ligne :
         {QStringLiteral("Date : %1").arg(qs(v.date)),
          QStringLiteral("Vendeur : %1").arg(vendeur.empty() ? QStringLiteral("—") : qs(vendeur)),
          QStringLiteral("Paiement : %1").arg(qs(v.mode_paiement)),
          QStringLiteral("Total : %1").arg(qs(config::format_prix(v.total)))}) {
        auto* l = (new Libelle(cadre, ligne))->alignement(Qt::AlignLeft);
        infos.push_back(l);
        empiler(contenu, l, vertical(2, 0), Placement::remplir);
    }
    empiler(contenu, (new Libelle(cadre, "Articles :", 0, true))->alignement(Qt::AlignLeft),
            vertical(12, 4), Placement::remplir);

    table = new TableColonnes(cadre, {{"sku", "SKU", 90, Qt::AlignCenter},
                                      {"nom", "Article", 200, Qt::AlignLeft},
                                      {"qte", "Qté", 50, Qt::AlignCenter},
                                      {"prix", "Prix U.", 80, Qt::AlignCenter},
                                      {"sous", "Sous-total", 90, Qt::AlignCenter}});
    table->lignes_visibles(8);
    for (const sales::LigneDetailVente& l : detail.lignes) {
        table->inserer(std::to_string(l.id), {qs(l.sku), qs(l.nom), QString::number(l.quantite),
                                              qs(config::format_nombre(l.prix_unitaire)),
                                              qs(config::format_nombre(l.sous_total))});
    }
    empiler(contenu, table, {}, Placement::remplir, 1);

    auto* boutons = new Cadre(cadre);
    auto* rang = rangee(boutons);
    bouton_reimprimer = new Bouton(boutons, QStringLiteral("🖨  Réimprimer le ticket"),
                                   [this] { reimprimer(); });
    bouton_fermer =
        (new Bouton(boutons, "Fermer", [this] { fermer(); }))->couleurs("gray40", "gray30");
    rang->addWidget(bouton_reimprimer);
    rang->addStretch(1);
    rang->addWidget(bouton_fermer);
    empiler(contenu, boutons, vertical(10, 0), Placement::remplir);
    show();
}

void SaleDetailsDialog::reimprimer() {
    try {
        ticket::generer_et_imprimer(sale_id, true);
    } catch (const std::exception& e) {
        boites::erreur(
            this, QStringLiteral("Erreur"),
            QStringLiteral("Impression impossible : %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace ui
