import QtQuick
import Tellwave.Shell

// The actions of one script: edit its tags in place, or ask to delete it.
Column {
    id: menu

    property Theme theme
    property string tagsText
    signal pointerLeft()
    signal tagsEntered(string text)
    signal deleteChosen()

    function reset() {
        tagField.visible = false
    }

    spacing: 2

    HoverHandler {
        id: menuHover

        // The menu closes once the pointer has been in it and leaves.
        onHoveredChanged: if (!hovered && !tagField.visible) menu.pointerLeft()
    }

    DeskSideEntry {
        visible: !tagField.visible
        width: 180
        theme: menu.theme
        label: "Edit tags"
        onActivated: {
            tagField.text = menu.tagsText
            tagField.visible = true
            tagField.forceActiveFocus()
        }
    }
    DeskField {
        id: tagField

        visible: false
        width: 220
        theme: menu.theme
        placeholderText: "tags, comma separated"
        Keys.onReturnPressed: menu.tagsEntered(text)
        Keys.onEnterPressed: menu.tagsEntered(text)
    }
    DeskSideEntry {
        visible: !tagField.visible
        width: 180
        theme: menu.theme
        label: "Delete"
        onActivated: menu.deleteChosen()
    }
}
