import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// The "⋯" of a card or row and the menu it opens.
Item {
    id: actions

    required property DeskLibraryModel library
    property Theme theme
    property string scriptId
    property string tagsText
    property var folders: []
    signal deleteRequested()

    width: 30
    height: 26

    Text {
        anchors.centerIn: parent
        text: "⋯"
        font.pixelSize: 18
        color: actions.theme.muted
    }

    MouseArea {
        id: actionsArea

        anchors.fill: parent
        hoverEnabled: true
        onClicked: actionMenu.open()
        ToolTip.visible: containsMouse && !actionMenu.visible
        ToolTip.text: "Script actions"
        ToolTip.delay: 500
    }

    Popup {
        id: actionMenu

        x: parent.width - width
        y: parent.height
        padding: 6
        // With the keyboard, so that Escape closes the menu rather than leaving the screen.
        focus: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        // The menu is a file of its own: ids inside a deferred contentItem would defeat the deferral.
        onClosed: (contentItem as CardMenu).reset()
        background: Rectangle {
            radius: 8
            color: actions.theme.surface
            border.color: actions.theme.border
        }

        contentItem: CardMenu {
            theme: actions.theme
            tagsText: actions.tagsText
            folders: actions.folders
            onPromptChosen: {
                actionMenu.close()
                actions.library.promptHere(actions.scriptId)
            }
            onFolderChosen: name => {
                actions.library.moveToFolder(actions.scriptId, name)
                actionMenu.close()
            }
            onPointerLeft: actionMenu.close()
            onTagsEntered: text => {
                actions.library.setTagsText(actions.scriptId, text)
                actionMenu.close()
            }
            onDeleteChosen: {
                actionMenu.close()
                actions.deleteRequested()
            }
        }
    }
}
