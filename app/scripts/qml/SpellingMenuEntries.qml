import QtQuick
import Tellwave.Shell

// The entries of the spelling menu: the replacements, then "Add to dictionary". The arrow keys
// move between them and Return or Space chooses; the pointer works as well.
Column {
    id: entries

    property Theme theme
    property var suggestions: []
    // The entry the keyboard is on; the last one is "Add to dictionary".
    property int current: 0
    readonly property int count: suggestions.length + 1
    signal chosen(int index)

    width: 220
    spacing: 2
    // Each time the menu opens, the keyboard starts on the best suggestion.
    onVisibleChanged: if (visible) current = 0
    Keys.onUpPressed: current = (current + count - 1) % count
    Keys.onDownPressed: current = (current + 1) % count
    Keys.onReturnPressed: chosen(current)
    Keys.onEnterPressed: chosen(current)
    Keys.onSpacePressed: chosen(current)

    Repeater {
        model: entries.suggestions

        DeskSideEntry {
            required property string modelData
            required property int index
            // Outer ids are out of a delegate's reach for qmllint: the entries come as the parent.
            readonly property SpellingMenuEntries owner: parent as SpellingMenuEntries

            theme: owner ? owner.theme : null
            label: modelData
            selected: owner !== null && owner.current === index
            onActivated: owner.chosen(index)
        }
    }
    Text {
        visible: entries.suggestions.length === 0
        leftPadding: 12
        height: 30
        verticalAlignment: Text.AlignVCenter
        text: "No suggestions"
        font.family: entries.theme.bodyFamily
        font.pixelSize: 14
        font.italic: true
        color: entries.theme.muted
    }
    Rectangle {
        width: parent.width
        height: 1
        color: entries.theme.border
    }
    DeskSideEntry {
        theme: entries.theme
        label: "Add to dictionary"
        selected: entries.current === entries.suggestions.length
        onActivated: entries.chosen(entries.suggestions.length)
    }
}
