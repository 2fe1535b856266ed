import QtQuick
import Tellwave.Shell

// The actions of one script: edit its tags in place, or ask to delete it.
Column {
    id: menu

    property Theme theme
    property string tagsText
    property var folders: []
    signal pointerLeft()
    signal tagsEntered(string text)
    signal folderChosen(string name)
    signal promptChosen()
    signal deleteChosen()

    // What the menu shows: its actions, or one action's own entries.
    property bool choosingFolder: false

    function reset() {
        tagField.visible = false
        choosingFolder = false
    }

    spacing: 2

    HoverHandler {
        id: menuHover

        // The menu closes once the pointer has been in it and leaves.
        onHoveredChanged: if (!hovered && !tagField.visible && !menu.choosingFolder) menu.pointerLeft()
    }

    DeskSideEntry {
        visible: !tagField.visible && !menu.choosingFolder
        width: 180
        theme: menu.theme
        label: "Prompt here"
        onActivated: menu.promptChosen()
    }
    DeskSideEntry {
        visible: !tagField.visible && !menu.choosingFolder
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
        visible: !tagField.visible && !menu.choosingFolder
        width: 180
        theme: menu.theme
        label: "Move to folder…"
        onActivated: menu.choosingFolder = true
    }
    Repeater {
        model: menu.choosingFolder ? menu.folders : []

        DeskSideEntry {
            required property var modelData
            // Outer ids are out of a delegate's reach for qmllint: the menu comes as the parent.
            readonly property CardMenu owner: parent as CardMenu

            width: 220
            theme: owner ? owner.theme : null
            label: modelData.name
            onActivated: owner.folderChosen(modelData.name)
        }
    }
    DeskSideEntry {
        visible: menu.choosingFolder
        width: 220
        theme: menu.theme
        label: "No folder"
        onActivated: menu.folderChosen("")
    }
    DeskField {
        id: newFolderField

        visible: menu.choosingFolder
        width: 220
        theme: menu.theme
        placeholderText: "New folder"
        Keys.onReturnPressed: if (text.trim() !== "") menu.folderChosen(text)
        Keys.onEnterPressed: if (text.trim() !== "") menu.folderChosen(text)
    }
    DeskSideEntry {
        visible: !tagField.visible && !menu.choosingFolder
        width: 180
        theme: menu.theme
        label: "Delete"
        onActivated: menu.deleteChosen()
    }
}
