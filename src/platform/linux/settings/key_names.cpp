// Super for fn and command in what the settings view shows.
#include "platform/linux/settings/key_names.h"

namespace vesk::qt::settingsview {

namespace {
const QString super = QStringLiteral("Super");
} // namespace

QString keyName(GestureChoice choice) {
    if (choice == GestureChoice::fn || choice == GestureChoice::command) {
        return super;
    }
    const std::string_view symbol = choice.symbol();
    return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

QString withKeyNames(std::string_view text) {
    const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QChar command(0x2318); // ⌘
    QString shown;
    shown.reserve(source.size() + 8);
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] != command) {
            shown += source[i];
            continue;
        }
        shown += super;
        // In a label the key comes right after the last modifier; in a sentence a space does.
        if (i + 1 < source.size() && !source[i + 1].isSpace()) {
            shown += u'+';
        }
    }
    return shown;
}

} // namespace vesk::qt::settingsview
