import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Prompter

// `/prompter/settings`: the prompter device's reading settings, card by card.
Item {
    id: screen

    property WindowContext ctx
    property PrompterSettingsModel settings: ownSettings

    signal navigate(string address)
    onNavigate: address => { if (screen.ctx) screen.ctx.navigate(address) }

    PrompterSettingsModel {
        id: ownSettings
        ctx: screen.ctx
    }

    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: event => { if (screen.settings.keyPressed(event.key, event.text)) event.accepted = true }

    Rectangle { anchors.fill: parent; color: "#0B0B0C" }

    component Card: Rectangle {
        default property alias content: inner.children
        property string heading
        width: column.width; height: inner.implicitHeight + 56; radius: 12; color: "#141416"
        Text { x: 20; y: 16; text: parent.heading; color: "#8a8880"; font.family: "JetBrains Mono"; font.pixelSize: 12; font.letterSpacing: 1 }
        Column { id: inner; x: 20; y: 40; width: parent.width - 40; spacing: 10 }
    }
    component Label: Text { color: "#f2f0ea"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 16; wrapMode: Text.WordWrap }
    component Note: Text { color: "#8a8880"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 14; wrapMode: Text.WordWrap }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            x: (parent.width - width) / 2; y: 24
            width: Math.min(screen.width - 48, 720)
            spacing: 16

            Row {
                spacing: 16
                PrompterButton { text: "‹ Scripts"; onClicked: screen.navigate("/prompter") }
                Text { text: "Settings"; color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 30; font.weight: Font.Bold }
            }

            Card {
                heading: "VOICE"
                Label { text: "Language" }
                Flow {
                    width: parent.width; spacing: 6
                    Repeater {
                        model: screen.settings.languages
                        PrompterButton { text: modelData.label + " ›"; active: modelData.code === screen.settings.language; onClicked: screen.settings.setLanguage(modelData.code) }
                    }
                }
                Label { text: "Accent" }
                Flow {
                    width: parent.width; spacing: 6
                    Repeater {
                        model: screen.settings.accents
                        PrompterButton { text: modelData + " ›"; active: modelData === screen.settings.accent; onClicked: screen.settings.setAccent(modelData) }
                    }
                }
                Row {
                    spacing: 12
                    Column {
                        Label { text: "Wait when I pause" }
                        Note { text: "Holds the line until you speak again" }
                    }
                    Switch { checked: screen.settings.waitOnPause; onToggled: screen.settings.setWaitOnPause(checked) }
                }
                Row {
                    spacing: 12
                    Column {
                        width: 320
                        Label { text: "Microphone" }
                        Note { width: 320; text: screen.settings.micRunning ? "Read a line out loud… the mic is on for this check only" : "Check that voice tracking can hear you" }
                    }
                    PrompterButton { text: screen.settings.micButton; enabled: !screen.settings.micRunning; onClicked: screen.settings.checkMic() }
                }
                Rectangle {
                    visible: screen.settings.micRunning
                    width: parent.width; height: 6; radius: 3; color: "#26f2f0ea"
                    Rectangle { height: parent.height; radius: 3; color: "#4cc38a"; width: parent.width * screen.settings.micPercent / 100 }
                }
                Label { visible: screen.settings.micResult !== ""; width: parent.width; text: screen.settings.micResult; color: screen.settings.micGood ? "#4cc38a" : "#f5b544" }
            }

            Card {
                heading: "AUTO-SCROLL PACE"
                Row {
                    spacing: 8
                    Repeater {
                        model: [130, 150, 170]
                        PrompterButton { text: modelData + " wpm"; active: modelData === screen.settings.defaultWpm; onClicked: screen.settings.setDefaultWpm(modelData) }
                    }
                }
            }

            Card {
                heading: "DEFAULT FONT & SIZE"
                Row {
                    spacing: 12
                    Repeater {
                        model: [["atkinson", "Atkinson Hyperlegible"], ["dyslexic", "OpenDyslexic"]]
                        Rectangle {
                            width: 200; height: 90; radius: 10
                            color: screen.settings.defaultFont === modelData[0] ? "#2a2a2e" : "#1c1c1e"
                            border.color: screen.settings.defaultFont === modelData[0] ? "#f2f0ea" : "#333336"
                            Column {
                                anchors.centerIn: parent; spacing: 4
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Aa glass"; color: "#f2f0ea"; font.family: modelData[1]; font.pixelSize: 26 }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[1]; color: "#8a8880"; font.family: "JetBrains Mono"; font.pixelSize: 11 }
                            }
                            MouseArea { anchors.fill: parent; onClicked: screen.settings.setDefaultFont(modelData[0]) }
                        }
                    }
                }
                Row {
                    spacing: 10
                    Label { anchors.verticalCenter: parent.verticalCenter; text: "Size" }
                    PrompterButton { text: "−"; onClicked: screen.settings.smallerSize() }
                    Label { anchors.verticalCenter: parent.verticalCenter; text: screen.settings.defaultSize }
                    PrompterButton { text: "+"; onClicked: screen.settings.largerSize() }
                }
            }

            Card {
                heading: "REMOTE"
                Row {
                    spacing: 8
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: screen.settings.remoteName !== "" ? "#4cc38a" : "#6b6b70" }
                    Label { text: screen.settings.remoteName !== "" ? screen.settings.remoteName : "No remote yet · press any button" }
                }
                Repeater {
                    model: screen.settings.buttons
                    Row {
                        spacing: 12
                        Label { width: 260; anchors.verticalCenter: parent.verticalCenter; text: modelData.label }
                        PrompterButton { text: modelData.keys; active: screen.settings.listening === modelData.action; onClicked: screen.settings.toggleListening(modelData.action) }
                    }
                }
                Row {
                    spacing: 8
                    PrompterButton { text: "Remap a button"; onClicked: screen.settings.remapFirst() }
                    PrompterButton { text: "Reset"; onClicked: screen.settings.resetButtons() }
                }
                Note { visible: screen.settings.lastButton !== ""; text: "Last button: " + screen.settings.lastButton }
            }

            Card {
                heading: "VOICE PACK"
                Item {
                    width: parent.width; height: 22
                    Label { text: "English" }
                    Text { anchors.right: parent.right; text: screen.settings.packStatus; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
                }
                Rectangle {
                    width: parent.width; height: 6; radius: 3; color: "#26f2f0ea"
                    Rectangle { height: parent.height; radius: 3; color: "#f2f0ea"; width: parent.width * screen.settings.packProgress }
                }
                Note { width: parent.width; text: screen.settings.packNote; color: screen.settings.packWarning ? "#f5b544" : "#8a8880" }
                PrompterButton { visible: screen.settings.packButton !== ""; text: screen.settings.packButton; onClicked: screen.settings.downloadPack() }
                Text {
                    visible: screen.settings.packRemovable
                    text: "Remove from this device"
                    color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13; font.underline: true
                    MouseArea { anchors.fill: parent; onClicked: screen.settings.removePack() }
                }
            }

            Card {
                heading: "EARLY ACCESS · FEEDBACK"
                Label { text: "Tell us what worked and what didn’t." }
            }

            Card {
                heading: "ACCOUNT"
                Label { text: "Not signed in" }
                Note { text: "Sign in to get your scripts from any device" }
                PrompterButton { text: "Sign in"; enabled: false }
            }

            Card {
                heading: "DESKTOP"
                Label { text: "Not paired" }
                Link2 { text: "Pair with desktop ›" }
            }
        }
    }

    component Link2: Text {
        color: "#f2f0ea"; font.family: "JetBrains Mono"; font.pixelSize: 13; font.underline: true
        MouseArea { anchors.fill: parent; onClicked: screen.navigate("/prompter/pair") }
    }
}
