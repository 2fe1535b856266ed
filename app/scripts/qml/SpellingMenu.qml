import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// What a misspelled word can become: one of its suggestions, or a word of the user's dictionary.
Popup {
    id: menu

    property Theme theme
    property var suggestions: []
    signal suggestionChosen(string text)
    signal addChosen()

    padding: 6
    margins: 8
    // With the keyboard, so that Escape closes the menu and the arrow keys move in it.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle {
        radius: 10
        color: menu.theme.surface
        border.color: menu.theme.border
    }

    contentItem: SpellingMenuEntries {
        focus: true
        theme: menu.theme
        suggestions: menu.suggestions
        onChosen: index => {
            const replacement = index < menu.suggestions.length ? menu.suggestions[index] : ""
            menu.close()
            if (replacement !== "") {
                menu.suggestionChosen(replacement)
            } else {
                menu.addChosen()
            }
        }
    }
}
