import QtQuick
import Tellwave.Shell
import Tellwave.Account

// The sign-in form, in the desk's look or the tablet's; SignInFormModel holds every rule.
Column {
    id: signIn

    property WindowContext ctx
    property bool tablet: false
    // A "Not now" button, for the places that can be left without signing in.
    property bool cancellable: false
    readonly property SignInFormModel form: formModel
    readonly property int mode: formModel.mode

    signal done()
    signal cancelled()

    // A fresh form, asking the service what it offers.
    function start() {
        formModel.start()
        focusFirst()
    }

    function focusFirst() {
        if (formModel.emailField)
            emailField.forceActiveFocus()
        else if (formModel.codeField)
            codeField.forceActiveFocus()
    }

    // After the fields of the new mode have shown.
    onModeChanged: refocus.restart()
    spacing: 14

    SignInFormModel {
        id: formModel

        ctx: signIn.ctx
        onDone: signIn.done()
    }

    Timer {
        id: refocus

        interval: 0
        onTriggered: signIn.focusFirst()
    }

    AccountLook {
        id: look

        ctx: signIn.ctx
        tablet: signIn.tablet
    }

    Text {
        width: parent.width
        text: formModel.title
        wrapMode: Text.WordWrap
        font.family: look.displayFamily
        font.pixelSize: 26
        font.weight: Font.Bold
        color: look.text
    }

    Text {
        width: parent.width
        text: formModel.info
        wrapMode: Text.WordWrap
        font.family: look.bodyFamily
        font.pixelSize: 15
        lineHeight: 1.2
        color: look.muted
    }

    ProviderButtons {
        visible: formModel.providers
        width: parent.width
        look: look
        form: formModel
    }

    FormField {
        visible: formModel.nameField
        look: look
        placeholderText: "Name (optional)"
        value: formModel.name
        onEdited: typed => formModel.name = typed
        onAccepted: formModel.submit()
    }

    FormField {
        id: emailField

        visible: formModel.emailField
        look: look
        placeholderText: "Email"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        value: formModel.email
        onEdited: typed => formModel.email = typed
        onAccepted: formModel.submit()
    }

    FormField {
        id: codeField

        visible: formModel.codeField
        look: look
        placeholderText: "6-digit code"
        inputMethodHints: Qt.ImhDigitsOnly
        font.family: look.monoFamily
        font.pixelSize: 18
        font.letterSpacing: 4
        value: formModel.code
        onEdited: typed => formModel.code = typed
        onAccepted: formModel.submit()
    }

    FormField {
        visible: formModel.passwordField
        look: look
        placeholderText: formModel.passwordPlaceholder
        echoMode: TextInput.Password
        value: formModel.password
        onEdited: typed => formModel.password = typed
        onAccepted: formModel.submit()
    }

    Text {
        visible: formModel.error !== ""
        width: parent.width
        text: formModel.error
        wrapMode: Text.WordWrap
        font.family: look.bodyFamily
        font.pixelSize: 14
        color: look.amber
    }

    Row {
        spacing: 10

        FormButton {
            look: look
            main: true
            text: formModel.mainButton
            enabled: formModel.mainEnabled
            onClicked: formModel.submit()
        }

        FormButton {
            visible: signIn.cancellable
            look: look
            text: "Not now"
            onClicked: signIn.cancelled()
        }
    }

    SignInLinks {
        look: look
        form: formModel
    }
}
