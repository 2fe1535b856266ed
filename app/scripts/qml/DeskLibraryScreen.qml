import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Tellwave.Shell
import Tellwave.Scripts

// The desk library: side bar, tool bar, tag filter, cards or rows, import and the empty view.
// Every rule lives in DeskLibraryModel; this file lays out and forwards.
Item {
    id: screen

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null
    property bool dragging: false
    property string pasteKind: ""   // "", "markup" or "plain"
    property string deleteId: ""
    readonly property bool emptyLibrary: library.empty

    DeskLibraryModel {
        id: library

        ctx: screen.ctx
        onOpenRequested: address => screen.ctx.navigate(address)
    }

    Shortcut {
        sequences: ["Ctrl+K"]
        onActivated: if (!screen.emptyLibrary) searchField.forceActiveFocus()
    }

    FileDialog {
        id: fileChooser

        fileMode: FileDialog.OpenFiles
        nameFilters: ["Scripts (*.txt *.docx *.md *.text)", "All files (*)"]
        onAccepted: library.importUrls(selectedFiles)
    }

    component SideEntry: Rectangle {
        id: entry

        property string label
        property string count: ""
        property bool selected: false
        property string tip: ""
        property bool dot: false
        signal activated()

        width: parent ? parent.width : 0
        height: 34
        radius: 7
        color: selected ? screen.theme.raised : (entryArea.containsMouse ? screen.theme.surface : "transparent")

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label + (entry.dot ? "  <font color=\"#E5484D\">●</font>" : "")
            textFormat: Text.StyledText
            font.family: screen.theme.bodyFamily
            font.pixelSize: 14
            font.weight: entry.selected ? Font.Bold : Font.Normal
            color: screen.theme.text
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: entry.count
            font.family: screen.theme.monoFamily
            font.pixelSize: 12
            color: screen.theme.muted
        }

        MouseArea {
            id: entryArea

            anchors.fill: parent
            hoverEnabled: true
            onClicked: entry.activated()
            ToolTip.visible: entry.tip !== "" && containsMouse
            ToolTip.text: entry.tip
            ToolTip.delay: 500
        }
    }

    component Label: Text {
        font.family: screen.theme.monoFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
        color: screen.theme.muted
    }

    component Field: TextField {
        color: screen.theme.text
        placeholderTextColor: screen.theme.muted
        font.family: screen.theme.bodyFamily
        font.pixelSize: 14
        selectByMouse: true
        background: Rectangle {
            radius: 8
            color: screen.theme.surface
            border.color: parent.activeFocus ? screen.theme.accent : screen.theme.border
        }
    }

    // ---- Side bar -------------------------------------------------------------------------
    Rectangle {
        id: sideBar

        width: 248
        height: parent.height
        color: screen.theme.surface

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: screen.theme.border
        }

        Column {
            x: 14
            y: 16
            width: parent.width - 28
            spacing: 2

            Text {
                text: "Tellwave"
                font.family: screen.theme.displayFamily
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                color: screen.theme.text
                bottomPadding: 12

                MouseArea {
                    id: homeLink

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screen.ctx.openLink("https://tellwave.app/", true, 0)
                    ToolTip.visible: containsMouse
                    ToolTip.text: "Tellwave home"
                    ToolTip.delay: 500
                }
            }

            SideEntry {
                label: "+ New script"
                onActivated: library.newScript()
            }
            SideEntry {
                label: "All scripts"
                count: screen.emptyLibrary ? "" : library.totalCount
                selected: library.section === "all"
                onActivated: library.showAll()
            }
            SideEntry {
                visible: !screen.emptyLibrary
                label: "Recently edited"
                selected: library.section === "recent"
                onActivated: library.showRecent()
            }
            SideEntry {
                visible: !screen.emptyLibrary
                label: "Studio"
                dot: true
                onActivated: screen.ctx.navigate("/studio")
            }
            SideEntry {
                visible: !screen.emptyLibrary
                label: "AI voices & podcasts"
                tip: "Have a script read aloud by AI voices, or made into a podcast"
                onActivated: screen.ctx.navigate("/machine/packs")
            }
            SideEntry {
                visible: !screen.emptyLibrary
                label: "Content Machine"
                onActivated: screen.ctx.navigate("/machine")
            }

            Label {
                visible: !screen.emptyLibrary && library.folders.length > 0
                text: "FOLDERS"
                topPadding: 18
                bottomPadding: 6
                leftPadding: 12
            }
            Repeater {
                model: screen.emptyLibrary ? [] : library.folders

                SideEntry {
                    required property var modelData

                    label: modelData.name
                    count: modelData.count
                    selected: library.section === "folder" && library.folder === modelData.name
                    onActivated: library.showFolder(modelData.name)
                }
            }

            Item {
                width: parent.width
                height: 6
            }
            SideEntry {
                id: newFolderEntry

                visible: !folderField.visible
                label: "+ New folder"
                onActivated: {
                    folderField.text = ""
                    folderField.visible = true
                    folderField.forceActiveFocus()
                }
            }
            Field {
                id: folderField

                visible: false
                width: parent.width
                placeholderText: "Folder name"
                Keys.onReturnPressed: if (library.addFolder(text)) visible = false
                Keys.onEnterPressed: if (library.addFolder(text)) visible = false
                Keys.onEscapePressed: visible = false
                onActiveFocusChanged: if (!activeFocus) visible = false
            }
        }

        Column {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18
            x: 14
            width: parent.width - 28
            spacing: 8

            Label {
                text: "DEVICES"
                leftPadding: 12
            }
            // Pairing arrives with its own issue; until then the chip only says what it will do.
            TwButton {
                ctx: screen.ctx
                compact: true
                enabled: false
                text: "Pair a tablet"
            }
        }
    }

    // ---- Main area ------------------------------------------------------------------------
    Item {
        id: main

        anchors.left: sideBar.right
        anchors.right: parent.right
        height: parent.height

        // Normal view
        Item {
            anchors.fill: parent
            visible: !screen.emptyLibrary

            Item {
                id: toolBar

                x: 28
                y: 18
                width: parent.width - 56
                height: 44

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: library.heading
                    font.family: screen.theme.displayFamily
                    font.pixelSize: 26
                    font.weight: Font.Bold
                    color: screen.theme.text
                    elide: Text.ElideRight
                    width: parent.width - tools.width - 16
                }

                Row {
                    id: tools

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10

                    Field {
                        id: searchField

                        objectName: "searchField"
                        width: 260
                        height: 38
                        placeholderText: "Search scripts"
                        rightPadding: 64
                        onTextChanged: library.search = text

                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: screen.ctx && screen.ctx.shortcutPrefix === "⌘" ? "⌘K" : "Ctrl K"
                            font.family: screen.theme.monoFamily
                            font.pixelSize: 11
                            color: screen.theme.muted
                        }
                    }

                    Row {
                        spacing: 0

                        TwButton {
                            ctx: screen.ctx
                            text: "Grid"
                            primary: library.view === "grid"
                            onClicked: library.setView("grid")
                        }
                        TwButton {
                            ctx: screen.ctx
                            text: "List"
                            primary: library.view === "list"
                            onClicked: library.setView("list")
                        }
                    }

                    TwButton {
                        id: importButton

                        ctx: screen.ctx
                        text: "Import ▾"
                        onClicked: importMenu.open()
                    }
                }
            }

            Row {
                id: filterRow

                x: 28
                anchors.top: toolBar.bottom
                anchors.topMargin: 14
                spacing: 8

                TwButton {
                    ctx: screen.ctx
                    compact: true
                    text: "All"
                    primary: library.tag === ""
                    onClicked: library.clearTag()
                }
                Repeater {
                    model: library.tags

                    TwButton {
                        required property string modelData

                        ctx: screen.ctx
                        compact: true
                        text: "#" + modelData
                        primary: library.tag === modelData
                        onClicked: library.toggleTag(modelData)
                    }
                }
            }

            Text {
                anchors.right: parent.right
                anchors.rightMargin: 28
                anchors.verticalCenter: filterRow.verticalCenter
                text: "Sorted by last edited"
                font.family: screen.theme.monoFamily
                font.pixelSize: 12
                color: screen.theme.muted
            }

            Text {
                id: importErrorText

                x: 28
                anchors.top: filterRow.bottom
                anchors.topMargin: library.importError === "" ? 0 : 10
                height: library.importError === "" ? 0 : implicitHeight
                text: library.importError
                font.family: screen.theme.bodyFamily
                font.pixelSize: 14
                color: "#E5484D"
            }

            Text {
                x: 28
                anchors.top: importErrorText.bottom
                anchors.topMargin: 28
                visible: library.visibleCount === 0
                text: "No scripts match. Try another search or filter."
                font.family: screen.theme.bodyFamily
                font.pixelSize: 15
                color: screen.theme.muted
            }

            GridView {
                id: grid

                visible: library.view === "grid"
                x: 28
                anchors.top: importErrorText.bottom
                anchors.topMargin: 16
                anchors.bottom: parent.bottom
                width: parent.width - 40
                clip: true
                cellWidth: Math.floor(width / Math.max(1, Math.floor(width / 300)))
                cellHeight: 226
                model: library
                delegate: ScriptCardDelegate {}
            }

            ListView {
                id: list

                visible: library.view === "list"
                x: 28
                anchors.top: importErrorText.bottom
                anchors.topMargin: 16
                anchors.bottom: parent.bottom
                width: parent.width - 56
                clip: true
                model: library
                delegate: ScriptRowDelegate {}
            }
        }

        // Empty view
        Flickable {
            anchors.fill: parent
            visible: screen.emptyLibrary
            contentHeight: emptyColumn.height + 80
            clip: true

            Column {
                id: emptyColumn

                x: 56
                y: 56
                width: Math.min(parent.width - 112, 720)
                spacing: 16

                Label {
                    text: "TAKE 1"
                    color: screen.theme.amber
                }
                Text {
                    text: "Your first script goes here."
                    font.family: screen.theme.displayFamily
                    font.pixelSize: 40
                    font.weight: Font.Bold
                    color: screen.theme.text
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Write it here, read it on your tablet. Paste something you already have, or open the sample to see how Tellwave reads."
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 17
                    color: screen.theme.muted
                }
                Row {
                    spacing: 10

                    TwButton {
                        ctx: screen.ctx
                        primary: true
                        text: "Start writing"
                        onClicked: library.newScript()
                    }
                    TwButton {
                        ctx: screen.ctx
                        text: "Import .txt / .docx"
                        onClicked: fileChooser.open()
                    }
                }
                Text {
                    visible: library.importError !== ""
                    text: library.importError
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 14
                    color: "#E5484D"
                }

                Rectangle {
                    width: parent.width
                    height: sampleColumn.height + 36
                    radius: 12
                    color: screen.theme.surface
                    border.color: screen.theme.border

                    Column {
                        id: sampleColumn

                        x: 20
                        y: 18
                        width: parent.width - 40
                        spacing: 10

                        Label {
                            text: "SAMPLE  " + library.sampleSummary
                        }
                        Text {
                            text: library.sampleTitle
                            font.family: screen.theme.displayFamily
                            font.pixelSize: 22
                            font.weight: Font.Bold
                            color: screen.theme.text
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            textFormat: Text.StyledText
                            text: "Upgrade one: a glass bed. <font color=\"" + screen.theme.amber + "\">[hold up the part]</font> This sheet cost me eight pounds…"
                            font.family: screen.theme.bodyFamily
                            font.pixelSize: 16
                            color: screen.theme.text
                        }
                        TwButton {
                            ctx: screen.ctx
                            text: "Open sample →"
                            onClicked: library.openSample()
                        }
                    }
                }

                Repeater {
                    model: [
                        { symbol: "[ ]", bold: "Square brackets", rest: " are stage directions. They show in amber on the prompter and voice tracking skips them." },
                        { symbol: "¶", bold: "Blank lines", rest: " start a new paragraph. Your remote jumps between them." },
                        { symbol: library.sampleReadTime, bold: "Read time", rest: " updates as you type, at 130, 150 or 170 words a minute." }
                    ]

                    Row {
                        required property var modelData

                        spacing: 14
                        width: emptyColumn.width

                        Text {
                            width: 44
                            text: modelData.symbol
                            font.family: screen.theme.monoFamily
                            font.pixelSize: 14
                            color: screen.theme.amber
                        }
                        Text {
                            width: parent.width - 58
                            wrapMode: Text.WordWrap
                            textFormat: Text.StyledText
                            text: "<b>" + modelData.bold + "</b>" + modelData.rest
                            font.family: screen.theme.bodyFamily
                            font.pixelSize: 15
                            color: screen.theme.text
                        }
                    }
                }
            }
        }
    }

    // ---- Cards, rows and their menu --------------------------------------------------------
    component ScriptCardDelegate: Item {
        id: card

        required property int index
        required property string scriptId
        required property string title
        required property string folderLabel
        required property string age
        required property string plain
        required property string words
        required property string readTime
        required property string paragraphs
        required property string tagsText

        width: grid.cellWidth
        height: grid.cellHeight
        activeFocusOnTab: true

        Rectangle {
            anchors.fill: parent
            anchors.rightMargin: 14
            anchors.bottomMargin: 14
            radius: 12
            color: screen.theme.surface
            border.color: card.activeFocus ? screen.theme.accent : screen.theme.border

            MouseArea {
                anchors.fill: parent
                onClicked: library.openScript(card.scriptId)
            }

            Column {
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 8

                Item {
                    width: parent.width
                    height: 18

                    Text {
                        text: card.folderLabel + "  ·  " + card.age
                        font.family: screen.theme.monoFamily
                        font.pixelSize: 11
                        color: screen.theme.muted
                    }
                }
                Text {
                    width: parent.width - 24
                    height: 48
                    text: card.title
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: screen.theme.displayFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: screen.theme.text
                }
                Text {
                    width: parent.width
                    height: 58
                    text: card.plain
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    lineHeight: 1.1
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 13
                    color: screen.theme.muted
                }
                Text {
                    text: card.words + "   " + card.readTime + "   " + card.paragraphs
                    font.family: screen.theme.monoFamily
                    font.pixelSize: 12
                    color: screen.theme.muted
                }
            }

            ActionsButton {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                scriptId: card.scriptId
                tagsText: card.tagsText
            }
        }

        Keys.onReturnPressed: library.openScript(card.scriptId)
        Keys.onEnterPressed: library.openScript(card.scriptId)
    }

    component ScriptRowDelegate: Rectangle {
        id: row

        required property string scriptId
        required property string title
        required property string folderCaps
        required property string age
        required property string words
        required property string readTime
        required property string paragraphs
        required property string tagsText

        width: list.width
        height: 48
        activeFocusOnTab: true
        border.color: activeFocus ? screen.theme.accent : "transparent"
        Keys.onReturnPressed: library.openScript(row.scriptId)
        Keys.onEnterPressed: library.openScript(row.scriptId)
        color: rowArea.containsMouse ? screen.theme.surface : "transparent"

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: screen.theme.border
        }

        MouseArea {
            id: rowArea

            anchors.fill: parent
            hoverEnabled: true
            onClicked: library.openScript(row.scriptId)
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 16

            Text {
                width: 120
                text: row.folderCaps
                elide: Text.ElideRight
                font.family: screen.theme.monoFamily
                font.pixelSize: 11
                color: screen.theme.muted
            }
            Text {
                width: row.width - 120 - 4 * 100 - 80 - 6 * 16
                text: row.title
                elide: Text.ElideRight
                font.family: screen.theme.bodyFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                color: screen.theme.text
            }
            Repeater {
                model: [row.words, row.readTime, row.paragraphs, row.age]

                Text {
                    required property string modelData

                    width: 100
                    text: modelData
                    font.family: screen.theme.monoFamily
                    font.pixelSize: 12
                    color: screen.theme.muted
                }
            }
        }

        ActionsButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            scriptId: row.scriptId
            tagsText: row.tagsText
        }
    }

    component ActionsButton: Item {
        id: actions

        property string scriptId
        property string tagsText

        width: 30
        height: 26

        Text {
            anchors.centerIn: parent
            text: "⋯"
            font.pixelSize: 18
            color: screen.theme.muted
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
            closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
            onClosed: tagField.visible = false
            background: Rectangle {
                radius: 8
                color: screen.theme.surface
                border.color: screen.theme.border
            }

            contentItem: Column {
                spacing: 2

                HoverHandler {
                    id: menuHover

                    // The menu closes once the pointer has been in it and leaves.
                    onHoveredChanged: if (!hovered && !tagField.visible) actionMenu.close()
                }

                SideEntry {
                    visible: !tagField.visible
                    width: 180
                    label: "Edit tags"
                    onActivated: {
                        tagField.text = actions.tagsText
                        tagField.visible = true
                        tagField.forceActiveFocus()
                    }
                }
                Field {
                    id: tagField

                    visible: false
                    width: 220
                    placeholderText: "tags, comma separated"
                    Keys.onReturnPressed: {
                        library.setTagsText(actions.scriptId, text)
                        actionMenu.close()
                    }
                    Keys.onEnterPressed: {
                        library.setTagsText(actions.scriptId, text)
                        actionMenu.close()
                    }
                }
                SideEntry {
                    visible: !tagField.visible
                    width: 180
                    label: "Delete"
                    onActivated: {
                        actionMenu.close()
                        screen.deleteId = actions.scriptId
                        deleteDialog.open()
                    }
                }
            }
        }
    }

    // ---- Import menu, dialogs, drop banner --------------------------------------------------
    Popup {
        id: importMenu

        x: main.x + main.width - width - 28
        y: 66
        width: 320
        padding: 6
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: Rectangle {
            radius: 10
            color: screen.theme.surface
            border.color: screen.theme.border
        }

        contentItem: Column {
            spacing: 2

            Repeater {
                model: [
                    { title: "Upload a file", note: ".txt or .docx · or drop it anywhere", action: "file" },
                    { title: "Paste from Google Docs", note: "Paragraphs and [directions] are kept", action: "markup" },
                    { title: "Paste plain text", note: "Blank lines become paragraph markers", action: "plain" }
                ]

                Rectangle {
                    required property var modelData

                    width: 308
                    height: 52
                    radius: 8
                    color: itemArea.containsMouse ? screen.theme.raised : "transparent"

                    Column {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            text: modelData.title
                            font.family: screen.theme.bodyFamily
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: screen.theme.text
                        }
                        Text {
                            text: modelData.note
                            font.family: screen.theme.bodyFamily
                            font.pixelSize: 12
                            color: screen.theme.muted
                        }
                    }

                    MouseArea {
                        id: itemArea

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            importMenu.close()
                            if (modelData.action === "file") {
                                fileChooser.open()
                            } else {
                                screen.pasteKind = modelData.action
                                pasteDialog.open()
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: deleteDialog

        anchors.centerIn: parent
        modal: true
        width: 440
        padding: 22
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 12
            color: screen.theme.surface
            border.color: screen.theme.border
        }

        contentItem: Column {
            spacing: 18

            Text {
                width: 396
                wrapMode: Text.WordWrap
                text: deleteDialog.visible ? library.deleteQuestion(screen.deleteId) : ""
                font.family: screen.theme.bodyFamily
                font.pixelSize: 16
                color: screen.theme.text
            }
            Row {
                anchors.right: parent.right
                spacing: 10

                TwButton {
                    ctx: screen.ctx
                    text: "Cancel"
                    onClicked: deleteDialog.close()
                }
                TwButton {
                    ctx: screen.ctx
                    primary: true
                    text: "Delete"
                    onClicked: {
                        library.deleteScript(screen.deleteId)
                        deleteDialog.close()
                    }
                }
            }
        }
    }

    Popup {
        id: pasteDialog

        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 720)
        height: Math.min(parent.height - 80, 560)
        modal: true
        padding: 22
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: {
            pasteTitle.text = ""
            pasteArea.text = ""
            pasteArea.forceActiveFocus()
        }
        Overlay.modal: Rectangle {
            color: "#99000000"
        }
        background: Rectangle {
            radius: 12
            color: screen.theme.surface
            border.color: screen.theme.border
        }

        contentItem: Item {
            Text {
                text: screen.pasteKind === "markup" ? "Paste from Google Docs" : "Paste plain text"
                font.family: screen.theme.displayFamily
                font.pixelSize: 22
                font.weight: Font.Bold
                color: screen.theme.text
            }
            TwButton {
                anchors.right: parent.right
                ctx: screen.ctx
                compact: true
                text: "Close"
                onClicked: pasteDialog.close()
            }
            Field {
                id: pasteTitle

                y: 48
                width: parent.width
                placeholderText: "Title (optional)"
            }
            ScrollView {
                y: 100
                width: parent.width
                height: parent.height - 100 - 56

                TextArea {
                    id: pasteArea

                    placeholderText: "Paste here"
                    wrapMode: TextEdit.Wrap
                    color: screen.theme.text
                    placeholderTextColor: screen.theme.muted
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 15
                    selectByMouse: true
                    background: Rectangle {
                        radius: 8
                        color: screen.theme.background
                        border.color: screen.theme.border
                    }
                    Keys.onPressed: event => {
                        if (!event.matches(StandardKey.Paste)) {
                            return
                        }
                        const paste = library.clipboardPaste(screen.pasteKind === "markup")
                        if (paste.markup) {
                            text = paste.text
                            cursorPosition = length
                        } else {
                            remove(selectionStart, selectionEnd)
                            insert(cursorPosition, paste.text)
                        }
                        event.accepted = true
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 10

                TwButton {
                    ctx: screen.ctx
                    text: "Cancel"
                    onClicked: pasteDialog.close()
                }
                TwButton {
                    ctx: screen.ctx
                    primary: true
                    text: "Import script"
                    enabled: pasteArea.text.trim() !== ""
                    onClicked: if (library.importPaste(pasteTitle.text, pasteArea.text)) pasteDialog.close()
                }
            }
        }
    }

    DropArea {
        anchors.fill: parent
        onEntered: drag => {
            drag.accept(Qt.CopyAction)
            screen.dragging = true
        }
        onExited: screen.dragging = false
        onDropped: drop => {
            screen.dragging = false
            library.importUrls(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: screen.dragging
        color: "#E60B0B0C"
        border.color: screen.theme.amber
        border.width: 3

        Text {
            anchors.centerIn: parent
            text: "DROP .TXT OR .DOCX TO IMPORT"
            font.family: screen.theme.monoFamily
            font.pixelSize: 22
            font.weight: Font.DemiBold
            font.letterSpacing: 2
            color: screen.theme.amber
        }
    }
}
