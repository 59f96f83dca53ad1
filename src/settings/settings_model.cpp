// Shortcut recording with its conflict check, refusal and reset, and the model's observers.
#include "settings/settings_model.h"

namespace vesk {

namespace settingsnote {

std::string pressNewShortcut(CardCommand command) {
    return "“" + std::string(command.title()) +
           "” için yeni kısayola bas (⌃, ⌥ ya da ⌘ ile). Vazgeçmek için Esc.";
}

std::string alreadyUsed(const Shortcut& shortcut, CardCommand other) {
    return shortcut.label() + " zaten “" + std::string(other.title()) +
           "” için kullanılıyor; başka bir tuşa bas.";
}

std::string takenElsewhere(const Shortcut& shortcut) {
    return shortcut.label() + " başka bir uygulamada kullanılıyor; eski kısayol kaldı.";
}

std::string cannotSave() {
    return "Kartlar kaydedilemiyor; son değişiklikler yalnızca bellekte.";
}

} // namespace settingsnote

SettingsModel::SettingsModel()
    : observers_(std::make_shared<Observers>()) {}

void SettingsModel::startRecording(CardCommand command) {
    recording = command;
    shortcutNote = settingsnote::pressNewShortcut(command);
    publish();
    setRecording(true);
}

void SettingsModel::finishRecording(CardCommand command, const Shortcut& shortcut) {
    // The command's own entry is skipped, so pressing its present combination again is no conflict
    // and goes on to be bound. On a clash with another command, the early return leaves
    // `recording` set and does not call `setRecording(false)`, so the next key press can be
    // offered here again.
    for (const auto& [other, current] : shortcuts) {
        if (other != command && current == shortcut) {
            shortcutNote = settingsnote::alreadyUsed(shortcut, other);
            publish();
            return;
        }
    }
    recording.reset();
    setRecording(false);
    // The table changes only after the system accepts the binding; on refusal the old entry stays,
    // which is what the note tells the user.
    if (setShortcut(command, shortcut)) {
        shortcuts[command] = shortcut;
        shortcutNote.reset();
    } else {
        shortcutNote = settingsnote::takenElsewhere(shortcut);
    }
    publish();
}

void SettingsModel::cancelRecording() {
    recording.reset();
    shortcutNote.reset();
    publish();
    setRecording(false);
}

void SettingsModel::resetShortcuts() {
    for (const CardCommand command : CardCommand::allCases()) {
        // Passing no shortcut asks for the default. Each command is tried on its own, so a refused
        // one keeps its current entry while the others still reset.
        if (setShortcut(command, std::nullopt)) {
            shortcuts[command] = command.defaultShortcut();
        }
    }
    shortcutNote.reset();
    publish();
}

void SettingsModel::publish() {
    // A copy: an observer may subscribe or unsubscribe while being told.
    const auto calls = observers_->calls;
    // An observer removed during this loop is still called once from the copy; one added during it
    // waits for the next publish.
    for (const auto& [id, call] : calls) {
        call();
    }
}

Subscription SettingsModel::observe(std::function<void()> observer) {
    // Ids count up from 1 and are not reused, so the map calls observers in the order they
    // subscribed.
    const std::uint64_t id = observers_->nextId++;
    observers_->calls[id] = std::move(observer);
    // The weak pointer lets a subscription outlive the model: once the observers are gone, the
    // lock fails and nothing is erased.
    return Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (auto observers = weak.lock()) {
            observers->calls.erase(id);
        }
    });
}

} // namespace vesk
