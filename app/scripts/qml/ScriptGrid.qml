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
    delegate: ScriptCard {}
}
