import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// The update task's modal message: a title, a message and its buttons, the first confirming.
Popup {
    id: dialog

    property WindowContext ctx
    property string title
    property string message
    property list<string> buttons
    // Answered once: the index of the button chosen, or -1 when closed without a choice.
    property bool answeredOnce: false

    signal answered(int index)

    function answer(index: int) {
        if (answeredOnce)
            return;
        answeredOnce = true;
        answered(index);
        close();
    }

    // The window's content item, given when the dialog is made.
    anchors.centerIn: parent
    width: 460
    modal: true
    padding: 24
    closePolicy: Popup.CloseOnEscape
    onClosed: answer(-1)
    Overlay.modal: Rectangle {
        color: "#99000000"
    }
    background: Rectangle {
        radius: 12
        color: dialog.ctx ? dialog.ctx.theme.surface : "white"
        border.color: dialog.ctx ? dialog.ctx.theme.border : "grey"
    }

    contentItem: Column {
        spacing: 14
        Accessible.role: Accessible.AlertMessage
        Accessible.name: dialog.title

        Text {
            width: parent.width
            text: dialog.title
            font.family: dialog.ctx ? dialog.ctx.theme.displayFamily : ""
            font.pixelSize: 20
            font.weight: Font.Bold
            color: dialog.ctx ? dialog.ctx.theme.text : "black"
        }
        Text {
            width: parent.width
            text: dialog.message
            wrapMode: Text.Wrap
            font.family: dialog.ctx ? dialog.ctx.theme.bodyFamily : ""
            font.pixelSize: 15
            lineHeight: 1.3
            color: dialog.ctx ? dialog.ctx.theme.text : "black"
        }
        UpdateDialogButtons {
            anchors.right: parent.right
            ctx: dialog.ctx
            labels: dialog.buttons
            onChosen: index => dialog.answer(index)
        }
    }
}
