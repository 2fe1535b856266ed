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
            required property var modelData
            // Outer ids are out of a delegate's reach for qmllint: the column comes as the parent.
            readonly property DeskFolderList list: parent as DeskFolderList

            theme: list ? list.theme : null
            label: modelData.name
            count: modelData.count
            selected: list !== null && list.library.section === DeskLibraryModel.Section.Folder && list.library.folder === modelData.name
            onActivated: list.library.showFolder(modelData.name)
        }
    }
}
