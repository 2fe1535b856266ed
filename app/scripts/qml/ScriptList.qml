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
    delegate: ScriptRow {}
}
