/*
 * Section builder window: TSectionWindow given its section index and SecBuilderWindows.
 */
#include "fuSection.h"

#include "WindowRegistry.h"

TfmSecBuilder::TfmSecBuilder(int sectionIndex) : TSectionWindow(QStringLiteral("Конструктор "), sectionIndex, SecBuilderWindows) {}
