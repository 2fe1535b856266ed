import QtQuick
import Tellwave.Account

// The sign-in form's links for its mode.
Column {
    id: links

    required property AccountLook look
    required property SignInFormModel form

    spacing: 8

    Repeater {
        model: links.form.links

        FormLink {
            required property var modelData
            // Outer ids are out of a delegate's reach for qmllint: the column comes as the parent.
            readonly property SignInLinks column: parent as SignInLinks

            look: column.look
            text: modelData.text
            enabled: !column.form.busy
            onClicked: column.form.follow(modelData.link)
        }
    }
}
