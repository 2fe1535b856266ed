import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The library's scripts as cards; each card reads what it needs from this view.
GridView {
    id: grid

    required property DeskLibraryModel library
    property Theme theme
    signal deleteRequested(string scriptId)

    clip: true
    cellWidth: Math.floor(width / Math.max(1, Math.floor(width / 300)))
    cellHeight: 226
    model: grid.library
    delegate: ScriptCard {
        id: card

        // Outer ids are out of a delegate's reach for qmllint: the grid comes through its view.
        readonly property ScriptGrid view: GridView.view as ScriptGrid

        width: card.view.cellWidth
        height: card.view.cellHeight
        library: card.view.library
        theme: card.view.theme
        onDeleteRequested: card.view.deleteRequested(card.scriptId)
    }
}
