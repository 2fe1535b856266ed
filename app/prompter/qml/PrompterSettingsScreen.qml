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

            SettingsCard {
                heading: "VOICE"
                SettingsLabel { text: "Language" }
                SettingsFlow {
                    width: parent.width; spacing: 6; settings: screen.settings
                    Repeater {
                        model: screen.settings.languages
                        PrompterButton {
                            required property var modelData
                            // Outer ids are out of a delegate's reach for qmllint: the flow comes as the parent.
                            readonly property SettingsFlow flow: parent as SettingsFlow
                            text: modelData.label + " ›"; active: flow !== null && modelData.code === flow.settings.language; onClicked: flow.settings.setLanguage(modelData.code)
                        }
                    }
                }
                SettingsLabel { text: "Accent" }
                SettingsFlow {
                    width: parent.width; spacing: 6; settings: screen.settings
                    Repeater {
                        model: screen.settings.accents
                        PrompterButton {
                            required property string modelData
                            readonly property SettingsFlow flow: parent as SettingsFlow
                            text: modelData + " ›"; active: flow !== null && modelData === flow.settings.accent; onClicked: flow.settings.setAccent(modelData)
                        }
                    }
                }
                Row {
                    spacing: 12
                    Column {
                        SettingsLabel { text: "Wait when I pause" }
                        SettingsNote { text: "Holds the line until you speak again" }
                    }
                    Switch { checked: screen.settings.waitOnPause; onToggled: screen.settings.setWaitOnPause(checked) }
                }
                Row {
                    spacing: 12
                    Column {
                        width: 320
                        SettingsLabel { text: "Microphone" }
                        SettingsNote { width: 320; text: screen.settings.micRunning ? "Read a line out loud… the mic is on for this check only" : "Check that voice tracking can hear you" }
                    }
                    PrompterButton { text: screen.settings.micButton; enabled: !screen.settings.micRunning; onClicked: screen.settings.checkMic() }
                }
                Rectangle {
                    visible: screen.settings.micRunning
                    width: parent.width; height: 6; radius: 3; color: "#26f2f0ea"
                    Rectangle { height: parent.height; radius: 3; color: "#4cc38a"; width: parent.width * screen.settings.micPercent / 100 }
                }
                SettingsLabel { visible: screen.settings.micResult !== ""; width: parent.width; text: screen.settings.micResult; color: screen.settings.micGood ? "#4cc38a" : "#f5b544" }
            }

            SettingsCard {
                heading: "AUTO-SCROLL PACE"
                SettingsRow {
                    spacing: 8; settings: screen.settings
                    Repeater {
                        model: [130, 150, 170]
                        PrompterButton {
                            required property int modelData
                            readonly property SettingsRow row: parent as SettingsRow
                            text: modelData + " wpm"; active: row !== null && modelData === row.settings.defaultWpm; onClicked: row.settings.setDefaultWpm(modelData)
                        }
                    }
                }
            }

            SettingsCard {
                heading: "DEFAULT FONT & SIZE"
                SettingsRow {
                    spacing: 12; settings: screen.settings
                    Repeater {
                        model: [["atkinson", "Atkinson Hyperlegible"], ["dyslexic", "OpenDyslexic"]]
                        Rectangle {
                            id: fontChoice
                            required property var modelData
                            readonly property SettingsRow row: parent as SettingsRow
                            readonly property bool chosen: row !== null && row.settings.defaultFont === modelData[0]
                            width: 200; height: 90; radius: 10
                            color: chosen ? "#2a2a2e" : "#1c1c1e"
                            border.color: chosen ? "#f2f0ea" : "#333336"
                            Column {
                                anchors.centerIn: parent; spacing: 4
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Aa glass"; color: "#f2f0ea"; font.family: fontChoice.modelData[1]; font.pixelSize: 26 }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: fontChoice.modelData[1]; color: "#8a8880"; font.family: "JetBrains Mono"; font.pixelSize: 11 }
                            }
                            MouseArea { anchors.fill: parent; onClicked: fontChoice.row.settings.setDefaultFont(fontChoice.modelData[0]) }
                        }
                    }
                }
                Row {
                    spacing: 10
                    SettingsLabel { anchors.verticalCenter: parent.verticalCenter; text: "Size" }
                    PrompterButton { text: "−"; onClicked: screen.settings.smallerSize() }
                    SettingsLabel { anchors.verticalCenter: parent.verticalCenter; text: screen.settings.defaultSize }
                    PrompterButton { text: "+"; onClicked: screen.settings.largerSize() }
                }
            }

            SettingsCard {
                heading: "REMOTE"
                Row {
                    spacing: 8
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: screen.settings.remoteName !== "" ? "#4cc38a" : "#6b6b70" }
                    SettingsLabel { text: screen.settings.remoteName !== "" ? screen.settings.remoteName : "No remote yet · press any button" }
                }
                SettingsColumn {
                    width: parent.width; spacing: 10; settings: screen.settings
                    Repeater {
                        model: screen.settings.buttons
                        Row {
                            id: remoteButton
                            required property var modelData
                            readonly property SettingsColumn column: parent as SettingsColumn
                            spacing: 12
                            SettingsLabel { width: 260; anchors.verticalCenter: parent.verticalCenter; text: remoteButton.modelData.label }
                            PrompterButton { text: remoteButton.modelData.keys; active: remoteButton.column !== null && remoteButton.column.settings.listening === remoteButton.modelData.action; onClicked: remoteButton.column.settings.toggleListening(remoteButton.modelData.action) }
                        }
                    }
                }
                Row {
                    spacing: 8
                    PrompterButton { text: "Remap a button"; onClicked: screen.settings.remapFirst() }
                    PrompterButton { text: "Reset"; onClicked: screen.settings.resetButtons() }
                }
                SettingsNote { visible: screen.settings.lastButton !== ""; text: "Last button: " + screen.settings.lastButton }
            }

            SettingsCard {
                heading: "VOICE PACK"
                Item {
                    width: parent.width; height: 22
                    SettingsLabel { text: "English" }
                    Text { anchors.right: parent.right; text: screen.settings.packStatus; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
                }
                Rectangle {
                    width: parent.width; height: 6; radius: 3; color: "#26f2f0ea"
                    Rectangle { height: parent.height; radius: 3; color: "#f2f0ea"; width: parent.width * screen.settings.packProgress }
                }
                SettingsNote { width: parent.width; text: screen.settings.packNote; color: screen.settings.packWarning ? "#f5b544" : "#8a8880" }
                PrompterButton { visible: screen.settings.packButton !== ""; text: screen.settings.packButton; onClicked: screen.settings.downloadPack() }
                Text {
                    visible: screen.settings.packRemovable
                    text: "Remove from this device"
                    color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13; font.underline: true
                    MouseArea { anchors.fill: parent; onClicked: screen.settings.removePack() }
                }
            }

            SettingsCard {
                heading: "EARLY ACCESS · FEEDBACK"
                FeaturePanel { width: parent.width; ctx: screen.ctx; place: WindowContext.PrompterFeedback }
            }

            SettingsCard {
                heading: "ACCOUNT"
                FeaturePanel { width: parent.width; ctx: screen.ctx; place: WindowContext.PrompterAccount }
            }

            SettingsCard {
                heading: "DESKTOP"
                SettingsLabel { text: screen.settings.deskName !== "" ? screen.settings.deskName : "Not paired" }
                PrompterLink { text: screen.settings.deskName !== "" ? "Manage ›" : "Pair with desktop ›"; to: "/prompter/pair"; onNavigate: address => screen.navigate(address) }
            }
        }
    }
}
