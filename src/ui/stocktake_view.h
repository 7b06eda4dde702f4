#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/auth.h"
#include "core/inventaire.h"
#include "ui/toolkit/table.h"
#include "ui/vue.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The stocktake section: a count opened by an administrator, the shelf counted with the
// scanner or by typing, the variances seen as they come, and the validation that corrects
// the stock once.
namespace ui {

// The lines of a count: what the store expects, what was counted, the variance in units
// and at cost. A product not counted shows empty cells, never the expected value.
class ModeleInventaire : public toolkit::ModeleTable<inventaire::LigneInventaire> {
public:
    enum Colonne { Sku, Produit, Categorie, Theorique, Compte, Ecart, Valeur };
    explicit ModeleInventaire(QObject* parent);

protected:
    QString texte(const inventaire::LigneInventaire& l, int colonne) const override;
    std::int64_t id_de(const inventaire::LigneInventaire& l) const override { return l.product_id; }
    QColor fond(const inventaire::LigneInventaire& l) const override;
};

// Its widgets are named "choix_inventaire" (every count, newest first), "label_etat",
// "bouton_ouvrir", "bouton_valider", "bouton_annuler_inventaire" (administrators only),
// "bouton_feuille", "bouton_rapport", "entree_scan", "bouton_saisir", "filtre_lignes"
// ("Tous", "Non comptés", "Écarts"), "label_scan", "table_inventaire" and "label_totaux".
// A scan's result shows in "label_scan", never in a box: the scanner keeps going.
class StocktakeView : public Vue {
public:
    StocktakeView(QWidget* parent, const auth::Utilisateur& user);
    void on_show() override;

    // Counts what the scan entry holds (n*CODE or a code) and empties it.
    void scanner();
    // Asks the counted quantity of the selected product; it replaces the count.
    void saisir_quantite();
    void nouvel_inventaire();
    void valider();
    void annuler();
    void imprimer_feuille();
    void ouvrir_rapport();

private:
    void charger(std::optional<std::int64_t> choisi = std::nullopt);
    void afficher_lignes(std::optional<std::int64_t> garder = std::nullopt);
    std::optional<inventaire::Inventaire> choisi() const;
    void dire(const QString& texte, const char* role);

    auth::Utilisateur m_user;
    std::vector<inventaire::Inventaire> m_inventaires;
    std::vector<inventaire::LigneInventaire> m_lignes;
    QComboBox* m_choix;
    QLabel* m_etat;
    QLabel* m_scan_etat;
    QLabel* m_totaux;
    QLineEdit* m_scan;
    QComboBox* m_filtre;
    QPushButton* m_ouvrir;
    QPushButton* m_valider;
    QPushButton* m_annuler;
    QPushButton* m_saisir;
    ModeleInventaire* m_modele;
    toolkit::VueTable* m_table;
};

// Opens a count: every category ticked is counted, none ticked counts the whole catalogue.
// Its widgets are "liste_categories", "bouton_ouvrir_inventaire" and "bouton_annuler".
class StocktakeOpenDialog : public QDialog {
    Q_OBJECT
public:
    StocktakeOpenDialog(QWidget* parent, const auth::Utilisateur& user);

signals:
    void ouvert(std::int64_t id);

private:
    void ouvrir();
    auth::Utilisateur m_user;
    QListWidget* m_liste;
};

}  // namespace ui
