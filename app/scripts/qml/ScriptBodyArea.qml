import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// The script's body: plain text with directions highlighted, misspelled words underlined (their
// menu on a right click, the menu key or Shift+F10), brackets typed in pairs and each paragraph's
// mark in the margin.
TextArea {
    id: body

    required property ScriptEditorModel editor
    property Theme theme
    // The part of the field in view, for the marks, which are drawn only there.
    property real viewTop: 0
    property real viewHeight: height

    leftPadding: 56
    rightPadding: 8
    topPadding: 4
    bottomPadding: 40
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: theme.text
    selectedTextColor: theme.onAccent
    selectionColor: theme.accent
    font.family: theme.bodyFamily
    font.pixelSize: 19
    selectByMouse: true
    clip: true
    background: Item {}
    Component.onCompleted: editor.attachDocument(textDocument)
    onCursorPositionChanged: editor.setCaret(cursorPosition)

    // Opens the spelling menu of the word at `position` below its line, at `x`; false when the
    // word there is spelled well.
    function offerSpelling(position: int, x: real): bool {
        if (!editor.offerSpelling(position)) {
            return false
        }
        const word = positionToRectangle(editor.spellingStart)
        spellingMenu.x = x
        spellingMenu.y = word.y + word.height + 2
        spellingMenu.open()
        return true
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = offerSpelling(cursorPosition, cursorRectangle.x)
            return
        }
        if (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) {
            return
        }
        const edit = body.editor.bracketEdit(event.text, selectionStart, selectionEnd)
        if (edit.start === undefined) {
            return
        }
        // An edit of the field's own document, so that one undo takes it back.
        body.editor.replaceText(textDocument, edit.start, edit.end, edit.text)
        cursorPosition = edit.caret
        event.accepted = true
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: body.offerSpelling(body.positionAt(point.position.x, point.position.y), point.position.x)
    }

    // The waves under misspelled words, drawn for the part of the field in view only.
    SpellUnderlines {
        objectName: "spellUnderlines"
        x: body.leftPadding
        y: Math.max(0, body.viewTop)
        width: Math.max(0, body.width - body.leftPadding)
        height: Math.max(0, Math.min(body.viewHeight, body.height - y))
        document: body.textDocument
        documentTop: y - body.topPadding
    }

    SpellingMenu {
        id: spellingMenu

        theme: body.theme
        suggestions: body.editor.spellingSuggestions
        // However the menu closes, typing goes on where it was.
        onClosed: body.forceActiveFocus()
        onSuggestionChosen: text => body.cursorPosition = body.editor.acceptSuggestion(body.textDocument, text)
        onAddChosen: body.editor.addOfferedWord()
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
        color: body.theme.muted
    }

    // The paragraph marks, in the margin beside each paragraph's first line.
    ParagraphMarks {
        editor: body.editor
        theme: body.theme
        field: body
        viewTop: body.viewTop
        viewHeight: body.viewHeight
    }
}
