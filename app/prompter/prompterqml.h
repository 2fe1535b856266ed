#pragma once

namespace tellwave {

/// Registers the prompter's display and screen models with QML under `uri`.
void registerPrompterTypes(const char* uri);

} // namespace tellwave
