#pragma once

#include "ui/toolkit/widgets.h"

namespace ui {

// A section of the main window: a transparent frame placed in the content area, which
// lays out its own content. The main window calls on_show each time it shows the view,
// the first time included, so that the view can reload its data.
class Vue : public toolkit::Cadre {
public:
    explicit Vue(QWidget* parent) : Cadre(parent, Cadre::Fond::transparent) {}
    virtual void on_show() {}
};

}  // namespace ui
