#include "commands/internal/file_check_reading.h"

#include <utility>

#include "commands/setting_names.h"
#include "console/failure.h"
#include "rules/setting_rules.h"
#include "storage/lockout_list.h"

namespace kelpo {
namespace {

// The load's reader over the source, keeping apart a failure of the source itself (the
// file could not be read), which is no verdict on the bytes and is passed on as it is.
class FieldTaker {
 public:
  explicit FieldTaker(FieldReader::Source source)
      : reader_([this, source = std::move(source)](char* buffer, std::size_t size) {
          try {
            return source(buffer, size);
          } catch (const RuntimeFailure&) {
            sourceFailed_ = true;
            throw;
          }
        }) {}

  FieldReader& reader() { return reader_; }
  TakenFile& taken() { return taken_; }

  // Runs one read; false when the load fails in it, which is then recorded.
  template <typename Read>
  bool take(bool number, std::string_view name, Read read) {
    TakenField field;
    field.span = {reader_.consumed(), 0, number};
    try {
      read(field);
    } catch (const RuntimeFailure& failure) {
      if (sourceFailed_) throw;
      field.span.end = reader_.consumed();
      taken_.failed = FailedRead{field.span, name, failure.text()};
      return false;
    }
    field.span.end = reader_.consumed();
    taken_.fields.push_back(std::move(field));
    return true;
  }

  TakenFile finish(bool allTaken) {
    taken_.restIgnored = allTaken && !reader_.atEnd();
    taken_.stop = reader_.consumed();
    return std::move(taken_);
  }

 private:
  FieldReader reader_;
  bool sourceFailed_ = false;
  TakenFile taken_;
};

}  // namespace

TakenFile takeSettingsFields(FieldReader::Source source) {
  FieldTaker taker(std::move(source));
  FieldReader& reader = taker.reader();
  for (const SettingName& entry : settingNames()) {
    const Setting setting = entry.setting;
    // A file of seven lines, written before the highest number could be set, is whole.
    if (setting == Setting::kHighestNumber && reader.atEnd()) {
      taker.taken().noEighthLine = true;
      return taker.finish(false);
    }
    const bool taken = taker.take(!isTextSetting(setting), entry.name, [&](TakenField& field) {
      if (isTextSetting(setting)) {
        field.text = reader.readText();
      } else if (setting == Setting::kReservedNumber) {
        field.value = reader.readInt32();
      } else {
        field.value = reader.readInt16();
      }
    });
    if (!taken) return taker.finish(false);
  }
  return taker.finish(true);
}

TakenFile takeLockoutFields(FieldReader::Source source) {
  FieldTaker taker(std::move(source));
  FieldReader& reader = taker.reader();
  for (int slot = 0; slot < kLockoutSlots; ++slot) {
    if (reader.atEnd()) return taker.finish(false);
    const bool taken =
        taker.take(false, "a name", [&](TakenField& field) { field.text = reader.readText(); });
    if (!taken) return taker.finish(false);
  }
  return taker.finish(true);
}

}  // namespace kelpo
