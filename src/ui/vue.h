#pragma once

#include <QWidget>

namespace ui {

// A section of the main window, placed in its stack of sections. The main window calls
// on_show each time it shows the view, the first time included, so that the view can
// reload its data.
class Vue : public QWidget {
public:
    explicit Vue(QWidget* parent) : QWidget(parent) {}
    virtual void on_show() {}
    // Whether the window may close or log out now (a view may ask the user first).
    virtual bool peut_quitter() { return true; }
};

}  // namespace ui
