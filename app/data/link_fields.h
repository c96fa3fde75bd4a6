#pragma once
// The master and detail field lists of the links from `Wahl` to its detail tables
// (internal to the data module).
namespace toto::data::links {

inline constexpr char kPool_Master[] = "ID_Verband;Jahr_aktuell;Woche_aktuell;ID_Ziehung";
inline constexpr char kPool_Detail[] = "ID_Verband;Jahr;Woche;ID_Ziehung";
inline constexpr char kAuswahl_Master[] =
    "ID_Verband;Jahr_aktuell;Woche_aktuell;ID_Ziehung;ID_Tendenz;ID_Allgorithmus";
inline constexpr char kAuswahl_Detail[] = "ID_Verband;Jahr;Woche;ID_Ziehung;ID_Tendenz;ID_Allgorithmus";
inline constexpr char kSystem_Master[] = "ID_Verband;Jahr_aktuell;Woche_aktuell;ID_Ziehung;ID_Tendenz;ID_Gruppe";
inline constexpr char kSystem_Detail[] = "ID_Verband;Jahr;Woche;ID_Ziehung;ID_Tendenz;ID_Gruppe";
// The full key of a `System` record, for locating one position.
inline constexpr char kSystem_Schluessel[] = "ID_Verband;Jahr;Woche;ID_Ziehung;ID_Tendenz;ID_Gruppe;Nr_Reihenfolge";

}  // namespace toto::data::links
