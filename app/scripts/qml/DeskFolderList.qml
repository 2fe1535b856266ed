import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The library's folders in the side bar; the current one is marked.
Column {
    id: folders

    required property DeskLibraryModel library
    property Theme theme

    width: parent ? parent.width : 0
    spacing: 2

    Repeater {
        model: folders.library.empty ? [] : folders.library.folders

        DeskSideEntry {
            id: folderEntry

            required property var modelData
            // Outer ids are out of a delegate's reach for qmllint: the column comes as the parent.
            readonly property DeskFolderList list: parent as DeskFolderList

            theme: list ? list.theme : null
            label: modelData.name
            count: modelData.count
            selected: list !== null && list.library.section === DeskLibraryModel.Section.Folder && list.library.folder === modelData.name
            onActivated: list.library.showFolder(modelData.name)

            // A card or row dropped here moves into this folder.
            DropArea {
                id: folderDrop

                anchors.fill: parent
                keys: ["tellwave/script"]
                onDropped: drop => {
                    const dragged = drop.source as ScriptDrag
                    if (dragged && folderEntry.list) {
                        // After the drag has finished: the move rebuilds the list, card included.
                        const library = folderEntry.list.library
                        const id = dragged.scriptId
                        const name = folderEntry.modelData.name
                        Qt.callLater(() => library.moveToFolder(id, name))
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    visible: folderDrop.containsDrag
                    radius: 8
                    color: "transparent"
                    border.width: 2
                    border.color: folderEntry.list ? folderEntry.list.theme.accent : "transparent"
                }
            }
        }
    }
}
