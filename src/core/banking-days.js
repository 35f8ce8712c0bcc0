// Banking days, served from the core (the Federal Reserve's calendar lives there).
//
//   nextBankingDay(now?)   the first Monday to Friday after the local date of
//                          `now` (a Date, the present moment by default) that
//                          is no Federal Reserve holiday, as YYYY-MM-DD
import { invoke, timeStampOrNow, valueOf } from './wasm-loader.js';

export function nextBankingDay(now) {
  return valueOf(invoke('nextBankingDay', { now: timeStampOrNow(now) }));
}
