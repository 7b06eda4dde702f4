#pragma once

#include <QString>
#include <optional>
#include <string>

// The one conversion between the core's UTF-8 texts and Qt's, at the screens' edge.
namespace ui {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
inline QString qs(const std::optional<std::string>& s) {
    return s ? qs(*s) : QString();
}
inline QString qs(const char* s) {
    return QString::fromUtf8(s);
}
inline std::string ss(const QString& s) {
    return s.toStdString();
}

}  // namespace ui
