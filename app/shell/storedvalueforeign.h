#pragma once

#include "store/storedvalue.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace tellwave {

// The store's value as screens see it from `watchStored`; the store itself knows no QML.
struct StoredValueForeign {
    Q_GADGET
    QML_FOREIGN(tellwave::StoredValue)
    QML_NAMED_ELEMENT(StoredValue)
    QML_UNCREATABLE("made by the window")
};

} // namespace tellwave
