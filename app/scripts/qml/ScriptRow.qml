import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// A script as a row of the list: folder, title, counts, age, actions.
Rectangle {
    id: row

    required property string scriptId
    required property string title
    required property string folderCaps
    required property string age
    required property string words
    required property string readTime
    required property string paragraphs
    required property string tagsText
    property DeskLibraryModel library
    property Theme theme
    signal deleteRequested()

    // A narrow list keeps the title readable: the folder and paragraph columns go first.
    readonly property bool narrow: width < 860
    readonly property int figureWidth: narrow ? 80 : 100
    readonly property int figures: narrow ? 3 : 4

    height: 48
    activeFocusOnTab: true
    border.color: activeFocus ? theme.accent : "transparent"
    Keys.onReturnPressed: row.library.openScript(row.scriptId)
    Keys.onEnterPressed: row.library.openScript(row.scriptId)
    color: rowArea.containsMouse ? theme.surface : "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: row.theme.border
    }

    MouseArea {
        id: rowArea

        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.library.openScript(row.scriptId)
    }
    ScriptDrag {
        anchors.fill: parent
        scriptId: row.scriptId
        title: row.title
        theme: row.theme
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 8
        spacing: 16

        Text {
            visible: !row.narrow
            width: 120
            text: row.folderCaps
            elide: Text.ElideRight
            font.family: row.theme.monoFamily
            font.pixelSize: 11
            color: row.theme.muted
        }
        Text {
            width: Math.max(80, row.width - (row.narrow ? 0 : 120 + 16) - row.figures * (row.figureWidth + 16) - 80 - 16)
            text: row.title
            elide: Text.ElideRight
            font.family: row.theme.bodyFamily
            font.pixelSize: 15
            font.weight: Font.Bold
            color: row.theme.text
        }
        ScriptRowCount {
            width: row.figureWidth
            theme: row.theme
            text: row.words
        }
        ScriptRowCount {
            width: row.figureWidth
            theme: row.theme
            text: row.readTime
        }
        ScriptRowCount {
            visible: !row.narrow
            width: row.figureWidth
            theme: row.theme
            text: row.paragraphs
        }
        ScriptRowCount {
            width: row.figureWidth
            theme: row.theme
            text: row.age
        }
    }

    ScriptActionsButton {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        library: row.library
        theme: row.theme
        scriptId: row.scriptId
        tagsText: row.tagsText
        folders: row.library.folders
        onDeleteRequested: row.deleteRequested()
    }
}
