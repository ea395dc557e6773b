/*
 * Supplies the engine's user-visible texts in one of two languages, chosen once per run by locale
 * name; a locale that is not Russian gets the English set.
 */
#include "trim/engine_messages.h"

#include "command/message_catalog.h"

EngineMessages engineMessages(const std::wstring& localeName) {
  // Both lists fill EngineMessages by position, so their order must match its fields. The polyline
  // text has no leading line break because cutMline prints one before it and the error status
  // after it.
  if (isRussianLocale(localeName))
    return {L"Нажмите ESC для отмены: ",
            L"\nИНФО: Прервано пользователем...",
            L"\n*** Объекты, не предусмотренные програмой, были взяты полностью.",
            L"ОШИБКА: полилиния",
            L"\nОШИБКА: Штриховка с самопересечением.",
            L"\nОШИБКА: объект ШТРИХОВКА не будет обрезан",
            L"\nОШИБКА: объект ОБЛАСТЬ не будет обрезан",
            L"\nОШИБКА: объект 2М ФИГУРА не будет обрезан"};
  return {L"Press ESC to abort: ",
          L"\nINFO: Canceled by user...",
          L"\n*** \"Other objects\", were just copied without trimming.",
          L"ERROR: polyline",
          L"\nERROR: Hatch has a self intersection.",
          L"\nERROR: can't trim HATCH by contour",
          L"\nERROR: can't trim REGION by contour",
          L"\nERROR: can't trim SOLID by contour"};
}
