/*
 * Builds the product form, filled from the edited product or with defaults for a new one, and
 * turns its entries into a fiche_produit::FicheProduit on save. The constructor reads the category
 * list once and creates each entry through a local lambda. enregistrer reads and checks the
 * entries and resolves the category through categorie_choisie. It asks about a doubtful barcode,
 * then modifies the product or hands the sheet to creer, which reports the new SKU and QR outcome.
 * enregistre is emitted and the dialog accepted only when that save returns without throwing.
 */
#include "ui/product_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/config.h"
#include "base/erreurs.h"
#include "base/nombres.h"
#include "base/texte.h"
#include "core/catalogue.h"
#include "core/receptions.h"
#include "ui/toolkit/toolkit.h"

namespace ui {

using namespace toolkit;

namespace {
// Every read of an entry goes through here, so blanks typed around a value never reach the checks
// or the stored text.
std::string lu(const QLineEdit* e) {
    return texte::trim(ss(e->text()));
}

// An amount as the shop writes it: "15 000", "15 000,50".
QString montant(double valeur) {
    return qs(config::format_saisie(valeur, config::DECIMALES));
}

// An entry's number, `vide` when it is left empty; anything else unreadable or out of
// bounds throws ErreurMetier naming the field.
double nombre(const QLineEdit* e, const char* champ, double max, bool entier, double vide) {
    // An empty entry returns its fallback unparsed: an empty "Seuil d'alerte" gives
    // config::SEUIL_ALERTE_DEFAUT, not 0.
    const std::string t = lu(e);
    if (t.empty())
        return vide;
    // Whole numbers and amounts share the lower bound 0 and the caller's maximum; only the parser
    // differs.
    return entier ? config::lire_nombre(t, champ, 0, max, true)
                  : config::lire_montant(t, champ, 0, max);
}
}  // namespace

ProductDialog::ProductDialog(QWidget* parent, std::optional<catalogue::Produit> p)
    : QDialog(parent), m_produit(std::move(p)) {
    setObjectName("dialogue_produit");
    setWindowTitle(m_produit ? QStringLiteral("Modifier le produit")
                             : QStringLiteral("Nouveau produit"));
    setFixedSize(440, 560);
    // With this attribute Qt deletes the dialog once it closes, so callers create it with new and
    // keep no pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // The categories are read once; categorie_choisie matches names against this list and never
    // sees a category added while the form is open.
    m_categories = catalogue::lister_categories();
    QStringList noms;
    for (const auto& c : m_categories)
        noms << qs(c.nom);
    // An empty category list still offers "Autres", so the menu always has a choice; saving
    // creates that category.
    if (noms.isEmpty())
        noms << QStringLiteral("Autres");

    auto* pile = pile_verticale(this);
    QFrame* contenu = nullptr;
    auto* defilant = zone_defilante(this, &contenu, "fenetre");
    empiler(pile, defilant, partout(20), Placement::remplir, 1);
    auto* formulaire = pile_verticale(contenu);

    const bool edition = m_produit.has_value();
    // Each entry is named, filled and placed under its title in one step, so the entries the
    // header lists all share the same layout.
    auto texte = [&](const char* nom, const QString& titre, const QString& valeur) {
        auto* e = entree(contenu);
        e->setObjectName(QString::fromLatin1(nom));
        e->setText(valeur);
        champ(formulaire, contenu, titre, e, 8, 0);
        return e;
    };
    m_champs.nom = texte("nom", QStringLiteral("Nom *"), edition ? qs(m_produit->nom) : QString());
    // A new product starts on the first category; an edited one with a category preselects that
    // category's name.
    QString choix = noms.front();
    if (edition && m_produit->categorie)
        choix = qs(*m_produit->categorie);
    m_champs.categorie = menu_options(contenu, noms, choix);
    m_champs.categorie->setObjectName("categorie");
    champ(formulaire, contenu, QStringLiteral("Catégorie"), m_champs.categorie, 8, 0);
    m_champs.marque =
        texte("marque", QStringLiteral("Marque"), edition ? qs(m_produit->marque) : QString());
    m_champs.modele = texte("modele_compatible", QStringLiteral("Modèle compatible"),
                            edition ? qs(m_produit->modele_compatible) : QString());
    m_champs.code_barres =
        texte("code_barres", QStringLiteral("Code-barres EAN/UPC (optionnel — scannable)"),
              edition ? qs(m_produit->code_barres) : QString());
    // Once received, the cost is the receptions' weighted average: shown, not typed.
    const bool cout_suivi = edition && receptions::cout_suit_receptions(m_produit->id);
    m_champs.prix_achat =
        texte("prix_achat",
              cout_suivi ? QStringLiteral("Prix d'achat (coût moyen des réceptions)")
                         : QStringLiteral("Prix d'achat"),
              edition ? montant(m_produit->prix_achat) : QStringLiteral("0"));
    // The read-only flag is what enregistrer tests to keep the received cost, so this and the save
    // must agree.
    if (cout_suivi) {
        m_champs.prix_achat->setReadOnly(true);
        m_champs.prix_achat->setToolTip(
            QStringLiteral("Le coût suit les réceptions. Pour le corriger : « Corriger le coût… » "
                           "dans la liste des produits, avec un motif."));
    }
    m_champs.prix_vente = texte("prix_vente", QStringLiteral("Prix de vente *"),
                                edition ? montant(m_produit->prix_vente) : QStringLiteral("0"));
    m_champs.prix_gros =
        texte("prix_gros", QStringLiteral("Prix de gros"),
              edition && m_produit->prix_gros ? montant(*m_produit->prix_gros) : QString());
    m_champs.prix_gros->setPlaceholderText(QStringLiteral("vide : le prix de vente"));
    // stock_initial stays nullptr when editing; enregistrer tests it to skip the quantity.
    if (!edition) {
        m_champs.stock_initial =
            texte("quantite", QStringLiteral("Quantité initiale"), QStringLiteral("0"));
    }
    m_champs.seuil =
        texte("seuil_alerte", QStringLiteral("Seuil d'alerte"),
              QString::number(edition ? m_produit->seuil_alerte : config::SEUIL_ALERTE_DEFAUT));
    formulaire->addStretch(1);

    auto* rang = cadre(this);
    auto* boutons = rangee(rang);
    boutons->addStretch(1);
    auto* enregistrer = bouton(rang, QStringLiteral("Enregistrer"));
    enregistrer->setObjectName("bouton_enregistrer");
    // As the default button, Enter anywhere in the form triggers Enregistrer.
    enregistrer->setDefault(true);
    auto* annuler = bouton(rang, QStringLiteral("Annuler"), "neutre");
    annuler->setObjectName("bouton_annuler");
    boutons->addWidget(enregistrer);
    boutons->addSpacing(8);
    boutons->addWidget(annuler);
    empiler(pile, rang, cotes(20, 20, 0, 16), Placement::remplir);

    // The local `enregistrer` button hides the member of the same name, hence the explicit this->.
    connect(enregistrer, &QPushButton::clicked, this,
            protege(this, [this] { this->enregistrer(); }));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    m_champs.nom->setFocus();
}

// Returns the id of the category whose name matches the menu text, nullopt for an empty text, or
// the id of a newly created one.
std::optional<std::int64_t> ProductDialog::categorie_choisie() {
    std::string choix = ss(m_champs.categorie->currentText());
    if (choix.empty())
        return std::nullopt;
    for (const auto& c : m_categories) {
        if (c.nom == choix)
            return c.id;
    }
    // Only the lone "Autres" of an empty category list gets here.
    return catalogue::ajouter_categorie(choix);
}

void ProductDialog::enregistrer() {
    fiche_produit::FicheProduit f;
    f.nom = lu(m_champs.nom);
    // The name is checked before categorie_choisie, so a form rejected for its name never creates
    // a category.
    if (f.nom.empty()) {
        boites::avertissement(this, QStringLiteral("Champ requis"),
                              QStringLiteral("Le nom est obligatoire."));
        return;
    }
    f.category_id = categorie_choisie();
    f.marque = lu(m_champs.marque);
    f.modele_compatible = lu(m_champs.modele);
    // An empty barcode stays unset; question_code then receives "" through value_or.
    if (std::string code = lu(m_champs.code_barres); !code.empty())
        f.code_barres = code;

    try {
        // A cost the receptions set is shown, never read back: it may carry cents that an
        // amount typed in the shop's currency may not.
        f.cout_des_receptions = m_champs.prix_achat->isReadOnly();
        // m_produit is read only when the entry is read-only, which the constructor sets only in
        // edition, so it is never empty here.
        f.prix_achat = f.cout_des_receptions ? m_produit->prix_achat
                                             : nombre(m_champs.prix_achat, "Prix d'achat",
                                                      config::MONTANT_MAX, false, 0);
        f.prix_vente = nombre(m_champs.prix_vente, "Prix de vente", config::MONTANT_MAX, false, 0);
        // An empty wholesale price stays unset, and the list then shows it blank.
        if (!m_champs.prix_gros->text().trimmed().isEmpty())
            f.prix_gros = nombre(m_champs.prix_gros, "Prix de gros", config::MONTANT_MAX, false, 0);
        if (m_champs.stock_initial)
            f.quantite = static_cast<std::int64_t>(
                nombre(m_champs.stock_initial, "Quantité initiale", config::QUANTITE_MAX, true, 0));
        // The threshold is parsed as a whole number bounded by QUANTITE_MAX, so the cast drops no
        // fraction.
        f.seuil_alerte = static_cast<std::int64_t>(
            nombre(m_champs.seuil, "Seuil d'alerte", config::QUANTITE_MAX, true,
                   static_cast<double>(config::SEUIL_ALERTE_DEFAUT)));
    } catch (const ErreurMetier& e) {
        boites::erreur(this, QStringLiteral("Erreur"), qs(e.what()));
        return;
    }
    // A mistyped EAN is stored only when the user says so; Enter keeps the form open.
    if (auto question = catalogue::question_code(f.code_barres.value_or(""))) {
        // A "no" returns before saving, leaving every entry as typed for correction.
        if (!boites::oui_non(this, QStringLiteral("Code-barres"), qs(*question), true))
            return;
    }

    // A maker code another active product carries: core refuses it, the form stays open.
    if (m_produit)
        fiche_produit::modifier(m_produit->id, f);
    else
        creer(f);
    // Reached only when modifier or creer returned normally; an exception from core skips both the
    // signal and the close.
    emit enregistre();
    accept();
}

// The SKU is reported whether or not the QR code was made.
void ProductDialog::creer(const fiche_produit::FicheProduit& fiche) {
    fiche_produit::Creation c = fiche_produit::creer(fiche);
    if (c.erreur_qr) {
        // The product is stored: the form closes all the same, so that it is not saved
        // a second time.
        boites::erreur(this, QStringLiteral("Erreur"),
                       QStringLiteral("Produit créé.\nSKU : %1\nQR code non généré : %2")
                           .arg(qs(c.sku), qs(*c.erreur_qr)));
        return;
    }
    boites::information(this, QStringLiteral("Créé"),
                        QStringLiteral("Produit créé.\nSKU : %1\nQR code généré.").arg(qs(c.sku)));
}

}  // namespace ui
