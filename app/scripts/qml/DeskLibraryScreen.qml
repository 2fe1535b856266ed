import QtQuick
import QtQuick.Dialogs
import Tellwave.Shell
import Tellwave.Scripts

// The desk library: side bar, tool bar, tag filter, cards or rows, import and the empty view.
// Every rule lives in DeskLibraryModel; this file and its parts lay out and forward.
Item {
    id: screen

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null
    readonly property bool emptyLibrary: library.empty

    DeskLibraryModel {
        id: library

        ctx: screen.ctx
        onOpenRequested: address => screen.ctx.navigate(address)
    }

    Shortcut {
        sequences: ["Ctrl+K"]
        onActivated: if (!screen.emptyLibrary) libraryView.focusSearch()
    }

    FileDialog {
        id: fileChooser

        fileMode: FileDialog.OpenFiles
        currentFolder: library.importFolder
        nameFilters: ["Scripts (*.txt *.docx *.md *.text)", "All files (*)"]
        onAccepted: library.importUrls(selectedFiles)
    }

    DeskSideBar {
        id: sideBar

        height: parent.height
        library: library
        ctx: screen.ctx
        theme: screen.theme
    }

    Item {
        id: main

        anchors.left: sideBar.right
        anchors.right: parent.right
        height: parent.height

        DeskLibraryView {
            id: libraryView

            anchors.fill: parent
            visible: !screen.emptyLibrary
            library: library
            ctx: screen.ctx
            theme: screen.theme
            onImportRequested: importMenu.open()
            onDeleteRequested: scriptId => deleteDialog.ask(scriptId)
        }

        DeskEmptyView {
            anchors.fill: parent
            visible: screen.emptyLibrary
            library: library
            ctx: screen.ctx
            theme: screen.theme
            onImportRequested: fileChooser.open()
        }
    }

    ImportMenu {
        id: importMenu

        x: main.x + main.width - width - 28
        y: 66
        theme: screen.theme
        onFileRequested: fileChooser.open()
        onPasteRequested: kind => pasteDialog.ask(kind)
    }

    DeleteDialog {
        id: deleteDialog

        library: library
        ctx: screen.ctx
        theme: screen.theme
    }

    PasteDialog {
        id: pasteDialog

        library: library
        ctx: screen.ctx
        theme: screen.theme
    }

    DropOverlay {
        anchors.fill: parent
        theme: screen.theme
        onFilesDropped: urls => library.importUrls(urls)
    }
}
