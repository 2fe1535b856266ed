import QtQuick
import QtQuick.Controls
import Tellwave.Account

// A text field that shows its model's value and tells each edit; what the model keeps of an
// edit (the code's digits) is shown again at once.
TextField {
    id: field

    required property AccountLook look
    property string value

    signal edited(string text)

    onValueChanged: if (text !== value) text = value
    Component.onCompleted: text = value
    onTextEdited: {
        field.edited(text)
        if (text !== value)
            text = value
    }

    width: parent ? parent.width : 300
    color: look.text
    placeholderTextColor: look.muted
    font.family: look.bodyFamily
    font.pixelSize: 15
    selectByMouse: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    background: Rectangle {
        radius: 8
        color: field.look.field
        border.color: field.activeFocus ? field.look.accent : field.look.border
    }
}
