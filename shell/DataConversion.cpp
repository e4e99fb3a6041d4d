/*
 * Maps the chosen conversion to its converter program, starts it from the program folder and
 * reports a missing choice or a missing converter through the message boxes.
 */
#include "DataConversion.h"

#include "ExternalProgram.h"
#include "MessageBoxes.h"

DataConversion::DataConversion(QString programFolder, MessageBoxes& boxes)
    : m_folder(std::move(programFolder)), m_boxes(boxes)
{
}

QString DataConversion::converter(Kind kind)
{
    switch (kind) {
    case Kind::Windows: return QStringLiteral("buconv");
    case Kind::Dos: return QStringLiteral("kvfilcon");
    case Kind::None: break;
    }
    return {};
}

bool DataConversion::ok(Kind kind)
{
    if (kind == Kind::None) {
        m_boxes.error(noChoiceMessage());
        return false;
    }
    const ExternalProgram program(m_folder, converter(kind));
    if (!program.available()) {
        m_boxes.error(ExternalProgram::notInstalledMessage(program.fileName()));
        // A missing converter still closes the dialog, but started() stays false so the caller
        // knows nothing ran.
        return true;
    }
    m_started = true;
    program.run({});
    return true;
}
