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
        // The route's params are a QVariantMap, whose keys the 6.4 linter cannot see.
        scriptId: screen.ctx ? screen.ctx.routeId : ""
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
        if (editor.initialFocus === ScriptEditorModel.Focus.Title) {
            titleField.forceActiveFocus()
        } else if (editor.initialFocus === ScriptEditorModel.Focus.Body) {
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
        sequence: "Ctrl+Shift+P"
        enabled: editor.found
        onActivated: editor.promptHere()
    }

    // Going live (Ctrl+Enter, or the device panel's button) saves the script first.
    Connections {
        target: screen.ctx

        function onWindowEvent(name: string, detail: var) {
            if (name === "tellwave:save-now" && editor.found) {
                editor.saveNow()
            }
        }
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

        ScriptEditorTopBar {
            id: topBar

            width: parent.width
            editor: editor
            ctx: screen.ctx
            theme: screen.theme
            onBackRequested: screen.backToLibrary()
            onPromptRequested: editor.promptHere()
        }

        // Jump points
        Item {
            id: jumpColumn

            anchors.top: topBar.bottom
            anchors.bottom: foot.top
            width: 230

            DeskCaption {
                x: 20
                y: 20
                theme: screen.theme
                text: "JUMP POINTS"
            }
            Text {
                x: 20
                y: 46
                visible: editor.jumpPoints.count === 0
                text: "None yet"
                font.family: screen.theme.bodyFamily
                font.pixelSize: 14
                color: screen.theme.muted
            }
            JumpPointList {
                x: 10
                y: 42
                width: parent.width - 20
                height: parent.height - 52
                editor: editor
                theme: screen.theme
                onJumpRequested: paragraph => screen.jumpTo(paragraph)
            }
        }

        FormattingNotes {
            id: notes

            // The text comes first in a narrow window.
            visible: screen.width >= 1100
            anchors.top: topBar.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            width: 210
            theme: screen.theme
        }

        // Title and body
        Item {
            anchors.top: topBar.bottom
            anchors.bottom: foot.top
            anchors.left: jumpColumn.right
            anchors.right: notes.visible ? notes.left : parent.right
            anchors.rightMargin: 20

            // Wrapped rather than scrolled, so a long title shows whole in a narrow window; it
            // stays one line of text: Return moves on to the body.
            TextArea {
                id: titleField

                objectName: "scriptTitle"
                y: 22
                width: parent.width
                leftPadding: 56
                wrapMode: TextEdit.Wrap
                placeholderText: "Untitled script"
                placeholderTextColor: screen.theme.muted
                color: screen.theme.text
                font.family: screen.theme.displayFamily
                font.pixelSize: 30
                font.weight: Font.Bold
                selectByMouse: true
                background: Item {}
                onTextChanged: {
                    const cleaned = editor.setTitle(text)
                    if (cleaned !== text) {
                        text = cleaned
                        cursorPosition = length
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

                // Scrolls just enough to show the caret, as a text area of its own would.
                function keepInView(rect) {
                    if (height <= 0) {
                        return
                    }
                    if (rect.y < contentY) {
                        contentY = Math.max(0, rect.y - body.topPadding)
                    } else if (rect.y + rect.height > contentY + height) {
                        contentY = Math.min(rect.y + rect.height - height + body.bottomPadding, Math.max(0, contentHeight - height))
                    }
                }

                NumberAnimation {
                    id: scroll

                    target: flick
                    property: "contentY"
                    duration: 280
                    easing.type: Easing.OutCubic
                }

                contentWidth: width
                contentHeight: body.height

                ScriptBodyArea {
                    id: body

                    width: flick.width
                    height: Math.max(implicitHeight, flick.height)
                    onCursorRectangleChanged: flick.keepInView(cursorRectangle)

                    objectName: "scriptBody"
                    editor: editor
                    theme: screen.theme
                    viewTop: flick.contentY
                    viewHeight: flick.height
                }
            }
        }

        ScriptEditorFoot {
            id: foot

            anchors.bottom: parent.bottom
            width: parent.width
            editor: editor
            ctx: screen.ctx
            theme: screen.theme
        }
    }
}
