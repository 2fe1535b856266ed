import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// The script editor: jump points, title and body, formatting notes, counts and the reading pace.
// Saving, counting and bracket typing live in ScriptEditorModel.
Item {
    id: screen

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null

    ScriptEditorModel {
        id: editor

        ctx: screen.ctx
        scriptId: screen.ctx ? screen.ctx.params.id : ""
        onLoadedChanged: screen.showLoaded()
        onDocumentTitleChanged: if (found && screen.ctx) screen.ctx.setDocumentTitle(documentTitle)
    }

    function showLoaded() {
        if (!editor.found) {
            return
        }
        titleField.text = editor.title
        body.text = editor.body
        if (screen.ctx) {
            screen.ctx.setDocumentTitle(editor.documentTitle)
        }
        if (editor.initialFocus === "title") {
            titleField.forceActiveFocus()
        } else if (editor.initialFocus === "body") {
            body.forceActiveFocus()
        }
    }

    function backToLibrary() {
        editor.saveNow()
        screen.ctx.navigate("/app")
    }

    function jumpTo(n) {
        body.forceActiveFocus()
        body.cursorPosition = editor.jumpOffset(n)
        const rect = body.positionToRectangle(editor.jumpOffset(n))
        const target = Math.max(0, Math.min(rect.y - flick.height / 2, flick.contentHeight - flick.height))
        scroll.to = target
        scroll.restart()
    }

    Component.onCompleted: showLoaded()
    Component.onDestruction: {
        editor.saveNow()
        if (screen.ctx) {
            screen.ctx.setDocumentTitle("Tellwave")
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: editor.found
        // Going live arrives with the remote-control issue; until then the shortcut saves.
        onActivated: editor.saveNow()
    }

    component Label: Text {
        font.family: screen.theme.monoFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
        color: screen.theme.muted
    }

    // ---- Not-found view ---------------------------------------------------------------------
    Column {
        anchors.centerIn: parent
        visible: !editor.found
        spacing: 18

        Text {
            text: "This script isn't here."
            font.family: screen.theme.displayFamily
            font.pixelSize: 30
            font.weight: Font.Bold
            color: screen.theme.text
        }
        TwButton {
            anchors.horizontalCenter: parent.horizontalCenter
            ctx: screen.ctx
            text: "Back to library"
            onClicked: screen.ctx.navigate("/app")
        }
    }

    // ---- Editor -----------------------------------------------------------------------------
    Item {
        anchors.fill: parent
        visible: editor.found

        Rectangle {
            id: topBar

            width: parent.width
            height: 54
            color: screen.theme.surface

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: screen.theme.border
            }

            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16

                TwButton {
                    ctx: screen.ctx
                    compact: true
                    text: "‹ Library"
                    onClicked: screen.backToLibrary()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, topBar.width - 640)
                    elide: Text.ElideRight
                    text: editor.displayTitle
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: screen.theme.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: editor.saveStatus
                    font.family: screen.theme.monoFamily
                    font.pixelSize: 12
                    color: screen.theme.muted
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                // Pairing and going live arrive with their own issues.
                TwButton {
                    ctx: screen.ctx
                    compact: true
                    enabled: false
                    text: "Pair a tablet"
                }
                TwButton {
                    ctx: screen.ctx
                    compact: true
                    primary: true
                    enabled: false
                    text: "Go live on tablet"
                }
            }
        }

        // Jump points
        Item {
            id: jumpColumn

            anchors.top: topBar.bottom
            anchors.bottom: foot.top
            width: 230

            Label {
                x: 20
                y: 20
                text: "JUMP POINTS"
            }
            Text {
                x: 20
                y: 46
                visible: editor.jumpPoints.length === 0
                text: "None yet"
                font.family: screen.theme.bodyFamily
                font.pixelSize: 14
                color: screen.theme.muted
            }
            ListView {
                x: 10
                y: 42
                width: parent.width - 20
                height: parent.height - 52
                clip: true
                model: editor.jumpPoints
                delegate: Rectangle {
                    required property var modelData
                    required property int index

                    width: ListView.view.width
                    height: 30
                    radius: 6
                    color: index === editor.currentParagraph ? screen.theme.raised : "transparent"

                    Text {
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: "¶" + modelData.number + "  " + modelData.excerpt
                        font.family: screen.theme.bodyFamily
                        font.pixelSize: 13
                        font.weight: index === editor.currentParagraph ? Font.Bold : Font.Normal
                        color: index === editor.currentParagraph ? screen.theme.text : screen.theme.muted
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: screen.jumpTo(index)
                    }
                }
            }
        }

        // Formatting notes
        Column {
            id: notes

            anchors.top: topBar.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            width: 210
            spacing: 10

            Label {
                text: "FORMATTING"
            }
            Repeater {
                model: [
                    "Type <b>[</b> to add a direction.",
                    "Press <b>Enter</b> twice for a new jump point.",
                    "Directions are skipped by voice tracking and not counted in read time."
                ]

                Text {
                    required property string modelData

                    width: notes.width
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    text: modelData
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 13
                    color: screen.theme.muted
                }
            }
        }

        // Title and body
        Item {
            anchors.top: topBar.bottom
            anchors.bottom: foot.top
            anchors.left: jumpColumn.right
            anchors.right: notes.left
            anchors.rightMargin: 20

            TextField {
                id: titleField

                objectName: "scriptTitle"
                y: 22
                width: parent.width
                leftPadding: 56
                placeholderText: "Untitled script"
                placeholderTextColor: screen.theme.muted
                color: screen.theme.text
                font.family: screen.theme.displayFamily
                font.pixelSize: 30
                font.weight: Font.Bold
                selectByMouse: true
                background: Item {}
                onTextEdited: {
                    const cleaned = editor.setTitle(text)
                    if (cleaned !== text) {
                        text = cleaned
                    }
                }
                Keys.onReturnPressed: body.forceActiveFocus()
                Keys.onEnterPressed: body.forceActiveFocus()
            }

            Flickable {
                id: flick

                anchors.top: titleField.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                NumberAnimation {
                    id: scroll

                    target: flick
                    property: "contentY"
                    duration: 280
                    easing.type: Easing.OutCubic
                }

                TextArea.flickable: TextArea {
                    id: body

                    objectName: "scriptBody"
                    leftPadding: 56
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 40
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: screen.theme.text
                    selectedTextColor: screen.theme.onAccent
                    selectionColor: screen.theme.accent
                    font.family: screen.theme.bodyFamily
                    font.pixelSize: 19
                    selectByMouse: true
                    background: Item {}
                    Component.onCompleted: editor.highlight(textDocument)
                    onTextChanged: editor.setBody(text)
                    onCursorPositionChanged: editor.setCaret(cursorPosition)
                    Keys.onPressed: event => {
                        if (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) {
                            return
                        }
                        const edit = editor.bracketEdit(event.text, selectionStart, selectionEnd)
                        if (edit.start === undefined) {
                            return
                        }
                        // An ordinary edit of the field, so that its own undo takes it back.
                        if (edit.end > edit.start) {
                            remove(edit.start, edit.end)
                        }
                        if (edit.text !== "") {
                            insert(edit.start, edit.text)
                        }
                        cursorPosition = edit.caret
                        event.accepted = true
                    }

                    // The field's own placeholder does not wrap.
                    Text {
                        x: body.leftPadding
                        y: body.topPadding
                        width: body.width - body.leftPadding - body.rightPadding
                        visible: body.length === 0 && body.preeditText === ""
                        wrapMode: Text.WordWrap
                        text: "Start with what you'll say first. Use [brackets] for directions, and a blank line for each new paragraph."
                        font: body.font
                        color: screen.theme.muted
                    }

                    // The paragraph marks, in the margin beside each paragraph's first line.
                    Repeater {
                        model: editor.paragraphStarts.length

                        Text {
                            required property int index
                            readonly property int start: editor.paragraphStarts[index] !== undefined ? editor.paragraphStarts[index] : 0

                            x: 6
                            y: (body.contentHeight, body.width, body.positionToRectangle(start).y) + 4
                            text: "¶" + (index + 1)
                            font.family: screen.theme.monoFamily
                            font.pixelSize: 12
                            font.weight: index === editor.currentParagraph ? Font.Bold : Font.Normal
                            color: index === editor.currentParagraph ? screen.theme.amber : screen.theme.muted
                        }
                    }
                }
            }
        }

        // Foot
        Rectangle {
            id: foot

            anchors.bottom: parent.bottom
            width: parent.width
            height: 48
            color: screen.theme.surface

            Rectangle {
                width: parent.width
                height: 1
                color: screen.theme.border
            }

            Row {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 22

                component FootText: Text {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    font.family: screen.theme.monoFamily
                    font.pixelSize: 12
                    color: screen.theme.muted
                }

                FootText {
                    text: editor.wordsText
                    color: screen.theme.text
                }
                FootText {
                    text: editor.readTimeText
                    color: screen.theme.text
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    FootText {
                        text: "Reading pace"
                    }
                    Repeater {
                        model: [130, 150, 170]

                        TwButton {
                            required property int modelData

                            ctx: screen.ctx
                            compact: true
                            primary: editor.wpm === modelData
                            text: editor.wpm === modelData ? modelData + " wpm" : String(modelData)
                            onClicked: editor.setWpm(modelData)
                        }
                    }
                }
                FootText {
                    text: editor.outlineText
                }
            }

            Text {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: (screen.ctx ? screen.ctx.shortcutPrefix : "Ctrl ") + "↵ Go live"
                font.family: screen.theme.monoFamily
                font.pixelSize: 12
                color: screen.theme.muted
            }
        }
    }
}
