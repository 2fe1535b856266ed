import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The library's scripts as rows; each row reads what it needs from this view.
ListView {
    id: list

    required property DeskLibraryModel library
    property Theme theme
    signal deleteRequested(string scriptId)

    clip: true
    model: list.library
    delegate: ScriptRow {
        id: row

        // Outer ids are out of a delegate's reach for qmllint: the list comes through its view.
        readonly property ScriptList view: ListView.view as ScriptList

        width: row.view.width
        library: row.view.library
        theme: row.view.theme
        onDeleteRequested: row.view.deleteRequested(row.scriptId)
    }
}
