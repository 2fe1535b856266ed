import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The library with scripts: heading and tools, the tag filter, then cards or rows.
Item {
    id: libraryView

    required property DeskLibraryModel library
    property WindowContext ctx
    property Theme theme
    signal importRequested()
    signal deleteRequested(string scriptId)

    function focusSearch() {
        searchField.forceActiveFocus()
    }

    Item {
        id: toolBar

        x: 28
        y: 18
        width: parent.width - 56
        height: 44

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: libraryView.library.heading
            font.family: libraryView.theme.displayFamily
            font.pixelSize: 26
            font.weight: Font.Bold
            color: libraryView.theme.text
            elide: Text.ElideRight
            width: parent.width - tools.width - 16
        }

        Row {
            id: tools

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            DeskField {
                id: searchField

                objectName: "searchField"
                // Narrower in a small window, so that the heading keeps its words.
                width: Math.max(150, Math.min(260, toolBar.width - 440))
                height: 38
                theme: libraryView.theme
                placeholderText: "Search scripts"
                rightPadding: 64
                onTextChanged: libraryView.library.search = text
                Keys.onEscapePressed: {
                    text = ""
                    focus = false
                }

                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: libraryView.ctx && libraryView.ctx.shortcutPrefix === "⌘" ? "⌘K" : "Ctrl K"
                    font.family: libraryView.theme.monoFamily
                    font.pixelSize: 11
                    color: libraryView.theme.muted
                }
            }

            Row {
                spacing: 0

                TwButton {
                    ctx: libraryView.ctx
                    text: "Grid"
                    primary: libraryView.library.view === DeskLibraryModel.View.Grid
                    onClicked: libraryView.library.setView(DeskLibraryModel.View.Grid)
                }
                TwButton {
                    ctx: libraryView.ctx
                    text: "List"
                    primary: libraryView.library.view === DeskLibraryModel.View.List
                    onClicked: libraryView.library.setView(DeskLibraryModel.View.List)
                }
            }

            TwButton {
                id: importButton

                objectName: "importButton"
                ctx: libraryView.ctx
                text: "Import ▾"
                onClicked: libraryView.importRequested()
            }
        }
    }

    TagFilterRow {
        id: filterRow

        x: 28
        anchors.top: toolBar.bottom
        anchors.topMargin: 14
        library: libraryView.library
        ctx: libraryView.ctx
    }

    Text {
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: filterRow.verticalCenter
        text: "Sorted by last edited"
        font.family: libraryView.theme.monoFamily
        font.pixelSize: 12
        color: libraryView.theme.muted
    }

    Text {
        id: importErrorText

        x: 28
        anchors.top: filterRow.bottom
        anchors.topMargin: libraryView.library.importError === "" ? 0 : 10
        height: libraryView.library.importError === "" ? 0 : implicitHeight
        text: libraryView.library.importError
        font.family: libraryView.theme.bodyFamily
        font.pixelSize: 14
        color: "#E5484D"
    }

    Text {
        x: 28
        anchors.top: importErrorText.bottom
        anchors.topMargin: 28
        visible: libraryView.library.visibleCount === 0
        text: libraryView.library.noneShownText
        font.family: libraryView.theme.bodyFamily
        font.pixelSize: 15
        color: libraryView.theme.muted
    }

    ScriptGrid {
        id: grid

        visible: libraryView.library.view === DeskLibraryModel.View.Grid
        x: 28
        anchors.top: importErrorText.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: parent.width - 40
        library: libraryView.library
        theme: libraryView.theme
        onDeleteRequested: scriptId => libraryView.deleteRequested(scriptId)
    }

    ScriptList {
        id: list

        visible: libraryView.library.view === DeskLibraryModel.View.List
        x: 28
        anchors.top: importErrorText.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: parent.width - 56
        library: libraryView.library
        theme: libraryView.theme
        onDeleteRequested: scriptId => libraryView.deleteRequested(scriptId)
    }
}
