#include "ui/toolkit/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <clocale>
#include <vector>

namespace ui::toolkit {

namespace {

struct Etat {
    std::string mode = "dark";
    std::string theme = "blue";
    bool sombre = true;
    QColor fenetre_systeme;
    bool systeme_lu = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> abonnes;
};

Etat& etat() {
    static Etat e;
    return e;
}

const CouleursTheme BLEU = {
    {"#ebebeb", "#242424"},  // fenetre
    {"#dbdbdb", "#2b2b2b"},  // cadre
    {"#cfcfcf", "#333333"},  // panneau
    {"#1a1a1a", "#e1e1e1"},  // texte
    {"#ffffff", "#f2f2f2"},  // texte_bouton
    {"#2f6db5", "#2a64a6"},  // bouton
    {"#24558e", "#1e4a7c"},  // bouton_survol
    {"#f7f7f7", "#343638"},  // champ
    {"#b5b5b5", "#565b5e"},  // bordure_champ
    {"#2f6db5", "#2a64a6"},  // selection
};

QColor couleur_systeme() {
    Etat& e = etat();
    if (!e.systeme_lu) {
        e.fenetre_systeme = QGuiApplication::palette().color(QPalette::Window);
        e.systeme_lu = true;
    }
    return e.fenetre_systeme;
}

QPalette palette(bool sombre) {
    const CouleursTheme& c = BLEU;
    auto v = [sombre](const Couleur& x) { return x.pour(sombre); };
    QPalette p;
    p.setColor(QPalette::Window, v(c.fenetre));
    p.setColor(QPalette::WindowText, v(c.texte));
    p.setColor(QPalette::Base, v(c.champ));
    p.setColor(QPalette::AlternateBase, v(c.cadre));
    p.setColor(QPalette::Text, v(c.texte));
    p.setColor(QPalette::Button, v(c.panneau));
    p.setColor(QPalette::ButtonText, v(c.texte));
    p.setColor(QPalette::ToolTipBase, v(c.panneau));
    p.setColor(QPalette::ToolTipText, v(c.texte));
    p.setColor(QPalette::Highlight, v(c.selection));
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::PlaceholderText,
               sombre ? QColor(0x8a, 0x8a, 0x8a) : QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::BrightText, QColor(0xe0, 0x64, 0x64));
    p.setColor(QPalette::Light, v(c.champ).lighter(120));
    p.setColor(QPalette::Midlight, v(c.panneau).lighter(110));
    p.setColor(QPalette::Mid, v(c.bordure_champ));
    p.setColor(QPalette::Dark, v(c.bordure_champ).darker(130));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Link, v(c.bouton).lighter(sombre ? 150 : 100));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return p;
}

void appliquer() {
    Etat& e = etat();
    if (e.mode == "dark")
        e.sombre = true;
    else if (e.mode == "light")
        e.sombre = false;
    else
        e.sombre = couleur_systeme().lightness() < 128;
    if (qApp) {
        QApplication::setPalette(palette(e.sombre));
        // Qt hands the new palette to top-level windows through posted events: deliver it
        // now so that every open window has changed when this returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    }

    // A copy: a callback may subscribe new widgets while we go through the list.
    auto abonnes = e.abonnes;
    for (auto& [proprietaire, fn] : abonnes) {
        if (proprietaire)
            fn();
    }
    std::erase_if(e.abonnes, [](const auto& a) { return a.first.isNull(); });
}

}  // namespace

void preparer_application() {
    std::setlocale(LC_NUMERIC, "C");
    couleur_systeme();  // before our palette replaces the platform's
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont police = QApplication::font();
    police.setPixelSize(13);
    QApplication::setFont(police);
    appliquer();
}

void set_appearance_mode(const std::string& mode) {
    etat().mode = (mode == "dark" || mode == "light") ? mode : "system";
    appliquer();
}

std::string appearance_mode() {
    return etat().mode;
}

bool mode_sombre() {
    return etat().sombre;
}

void set_default_color_theme(const std::string& nom) {
    (void)nom;  // one theme exists; an unknown name keeps it
    etat().theme = "blue";
    appliquer();
}

std::string color_theme() {
    return etat().theme;
}

const CouleursTheme& couleurs_theme() {
    return BLEU;
}

void suivre_theme(QObject* proprietaire, std::function<void()> fn) {
    etat().abonnes.emplace_back(proprietaire, std::move(fn));
}

namespace essais {
void fixer_fenetre_systeme(const QColor& c) {
    etat().fenetre_systeme = c;
    etat().systeme_lu = true;
    appliquer();
}
}  // namespace essais

}  // namespace ui::toolkit
