#pragma once

// Helpers shared by the tests of the products screen and its dialogs.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "database/db.h"
#include "database/models.h"
#include "support/maison.h"
#include "ui/essais_ecrans.h"
#include "ui/product_dialog.h"
#include "ui/toolkit/toolkit.h"

namespace test {

// A temporary home and database, boxes recorded instead of shown.
class AvecCatalogue : public AvecBase {
protected:
    ui::toolkit::boites::Automate boites;

    static std::int64_t produit(const std::string& nom, std::int64_t quantite,
                                std::int64_t seuil = 5, const std::string& marque = "",
                                std::optional<std::string> code_barres = std::nullopt) {
        return models::creer_produit(nom, std::nullopt, marque, "", 900, 1500, quantite, seuil,
                                     std::nullopt, code_barres)
            .first;
    }

    static std::int64_t nb_mouvements(std::int64_t product_id) {
        return db::db_cursor([&](db::Curseur& cur) {
            return cur
                .scalaire<std::int64_t>("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?",
                                        product_id)
                .value_or(0);
        });
    }

    // The texts of the boxes shown since the last call.
    std::vector<std::string> textes() {
        std::vector<std::string> r;
        for (const auto& b : boites.relever())
            r.push_back(b.titre.toStdString() + " | " + b.texte.toStdString());
        return r;
    }

    // Lets closed self-deleting dialogs go.
    static void liberer_dialogues() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The one visible product form.
inline ui::ProductDialog* formulaire() {
    return fenetre_visible<ui::ProductDialog>();
}

inline QLineEdit* champ(QWidget* dialogue, const char* cle) {
    return dialogue->findChild<QLineEdit*>(QString::fromLatin1(cle));
}

// Replaces the text of an entry as the user would, key by key.
inline void remplir(QWidget* dialogue, const char* cle, const QString& texte) {
    auto* e = champ(dialogue, cle);
    ASSERT_NE(e, nullptr) << cle;
    e->clear();
    taper(e, texte);
}

inline void cliquer(QWidget* racine, const char* nom) {
    auto* b = racine->findChild<QAbstractButton*>(QString::fromLatin1(nom));
    ASSERT_NE(b, nullptr) << nom;
    b->click();
}

}  // namespace test
