// The questionnaire's items: compiled-in texts and option strings (UTF-8),
// split once at start into option-label lists and score rows, with texts and
// labels converted to Windows-1252.
#include "workbench/UTodo.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace quorva {

namespace {

// Item texts, items 1 to 89. Each begins with the item's label and a blank.
constexpr std::array<const char*, kItemCount> kItemTexts = {
    "1. ¿Trabajas los sábados?",
    "2. ¿Trabajas los domingos y festivos?",
    "3. ¿Puedes hacer una pausa cuando la necesitas, además de las establecidas?",
    "4. ¿Tienes que prolongar tu jornada más allá del horario habitual para terminar tus tareas?",
    "5. ¿Dispones, al menos, de dos días seguidos de descanso cada semana?",
    "6. ¿Tu horario de trabajo te permite compaginar el trabajo con tu vida familiar, personal y social?",
    "7. ¿Puedes marcar tu propio ritmo de trabajo a lo largo de la jornada?",
    "8. ¿Puedes ausentarte brevemente de tu puesto para atender un asunto personal sin esperar a que te sustituyan?",
    "9. ¿Puedes elegir las fechas de tus vacaciones o de tus días de libre disposición?",
    "10a. ¿Puedes tomar decisiones relativas a las actividades y tareas que te corresponden y al contenido de las mismas?",
    "10b. ¿Puedes tomar decisiones relativas al orden y a la distribución de tus tareas a lo largo de la jornada?",
    "10c. ¿Puedes tomar decisiones relativas a la organización del espacio y de los elementos de tu puesto de trabajo?",
    "10d. ¿Puedes tomar decisiones relativas a los métodos, procedimientos y protocolos que empleas para realizar tu trabajo?",
    "10e. ¿Puedes tomar decisiones relativas a la cantidad de trabajo que debes realizar a lo largo de tu jornada?",
    "10f. ¿Puedes tomar decisiones relativas a la calidad del trabajo que realizas y a los criterios con los que se evalúa?",
    "10g. ¿Puedes tomar decisiones relativas a la resolución de las incidencias y situaciones anómalas que surgen en tu trabajo?",
    "10h. ¿Puedes tomar decisiones relativas a la distribución de los turnos rotativos?",
    "11a. ¿Cómo participas en las decisiones sobre la introducción de cambios en los equipos y materiales que utilizas?",
    "11b. ¿Cómo participas en las decisiones sobre la introducción de cambios en la manera de realizar tu trabajo?",
    "11c. ¿Cómo participas en las decisiones sobre el lanzamiento de nuevos productos o servicios de tu área?",
    "11d. ¿Cómo participas en las decisiones sobre la reorganización de los departamentos o áreas de trabajo?",
    "11e. ¿Cómo participas en las decisiones sobre los cambios en la dirección o entre tus superiores directos?",
    "11f. ¿Cómo participas en las decisiones sobre la incorporación de nuevas personas a tu unidad de trabajo?",
    "11g. ¿Cómo participas en la elaboración de las normas y reglas de funcionamiento de tu unidad de trabajo?",
    "12a. ¿Cómo valoras la supervisión que ejerce tu jefe inmediato sobre los métodos que empleas para realizar tu trabajo?",
    "12b. ¿Cómo valoras la supervisión que ejerce tu jefe inmediato sobre la planificación y el orden de tus tareas?",
    "12c. ¿Cómo valoras la supervisión que ejerce tu jefe inmediato sobre el ritmo al que realizas tu trabajo?",
    "12d. ¿Cómo valoras la supervisión que ejerce tu jefe inmediato sobre la calidad y los resultados de tu trabajo?",
    "13a. ¿Cómo valoras el grado de información que te proporciona la empresa sobre las posibilidades de formación?",
    "13b. ¿Cómo valoras el grado de información que te proporciona la empresa sobre las posibilidades de promoción?",
    "13c. ¿Cómo valoras el grado de información que te proporciona la empresa sobre los requisitos para acceder a un puesto de mayor categoría?",
    "13d. ¿Cómo valoras el grado de información que te proporciona la empresa sobre su situación y sus planes de futuro?",
    "14a. ¿Cómo de clara te resulta la información que recibes sobre lo que debes hacer (funciones, competencias y atribuciones)?",
    "14b. ¿Cómo de clara te resulta la información que recibes sobre cómo debes hacer tu trabajo (métodos, protocolos y procedimientos)?",
    "14c. ¿Cómo de clara te resulta la información que recibes sobre la cantidad de trabajo que se espera que realices?",
    "14d. ¿Cómo de clara te resulta la información que recibes sobre la calidad de trabajo que se espera que alcances?",
    "14e. ¿Cómo de clara te resulta la información que recibes sobre el tiempo del que dispones para realizar cada tarea?",
    "14f. ¿Cómo de clara te resulta la información que recibes sobre tu responsabilidad (qué errores o defectos pueden atribuirse a tu actuación)?",
    "15a. En tu trabajo, ¿te ves obligado a realizar tareas sin contar con los medios humanos o materiales necesarios para ello?",
    "15b. En tu trabajo, ¿te ves obligado a saltarte los métodos o procedimientos establecidos para poder sacar adelante las tareas?",
    "15c. En tu trabajo, ¿te ves obligado a hacer cosas con las que no estás de acuerdo porque te suponen un conflicto moral, legal o emocional?",
    "15d. En tu trabajo, ¿te ves obligado a atender instrucciones contradictorias que te dan distintas personas?",
    "15e. En tu trabajo, ¿te ves obligado a asumir tareas o responsabilidades que no forman parte de tu puesto?",
    "16a. Si necesitas ayuda o apoyo en un trabajo difícil o delicado, ¿puedes contar con tus superiores?",
    "16b. Si necesitas ayuda o apoyo en un trabajo difícil o delicado, ¿puedes contar con tus compañeros?",
    "16c. Si necesitas ayuda o apoyo en un trabajo difícil o delicado, ¿puedes contar con las personas a tu cargo?",
    "16d. Si necesitas ayuda o apoyo en un trabajo difícil o delicado, ¿puedes contar con otras personas de tu empresa?",
    "17. En general, ¿cómo consideras que son tus relaciones con las personas con las que trabajas?",
    "18a. En tu entorno de trabajo, ¿con qué frecuencia se producen conflictos interpersonales entre las personas que trabajan contigo?",
    "18b. En tu entorno de trabajo, ¿con qué frecuencia se producen situaciones de violencia física (empujones, golpes, agresiones)?",
    "18c. En tu entorno de trabajo, ¿con qué frecuencia se producen situaciones de violencia psicológica (amenazas, insultos, descalificaciones)?",
    "18d. En tu entorno de trabajo, ¿con qué frecuencia se producen situaciones de acoso sexual?",
    "19. Tu empresa, frente a situaciones de conflicto interpersonal entre trabajadores:",
    "20. En tu entorno de trabajo, ¿te sientes discriminado por razón de tu edad, sexo, origen, religión, formación, categoría o cualquier otra causa?",
    "21. A lo largo de la jornada, ¿tu trabajo te exige una atención exclusiva que te impide hablar con otros o pensar en otras cosas?",
    "22. En general, ¿cómo consideras la atención que debes mantener para realizar tu trabajo?",
    "23. ¿Dispones del tiempo necesario para realizar tu trabajo con la calidad que se espera de ti?",
    "24. ¿Tienes que trabajar con rapidez para poder llegar a todo lo que se te pide?",
    "25. ¿Tu trabajo te obliga a mantener un ritmo elevado durante toda la jornada?",
    "26. En conjunto, ¿cómo consideras la cantidad de trabajo que tienes asignada en tu puesto?",
    "27. ¿Se te acumulan varias tareas a la vez sin que tengas tiempo para atenderlas todas?",
    "28. ¿Tienes que interrumpir la tarea que estás haciendo para atender otra que no estaba prevista?",
    "29. ¿Recibes encargos urgentes que te obligan a cambiar sobre la marcha la planificación de tu trabajo?",
    "30. ¿Tienes que cumplir plazos de entrega muy ajustados o difíciles de alcanzar?",
    "31. ¿Los retrasos de otras personas o de otras áreas recaen sobre ti y te obligan a recuperar el tiempo perdido?",
    "32. Al terminar tu jornada, ¿te quedan tareas sin acabar que tienes que dejar para otro día o llevarte a casa?",
    "33a. ¿Tu trabajo requiere que memorices gran cantidad de datos, instrucciones o procedimientos?",
    "33b. ¿Tu trabajo requiere que manejes a la vez información abundante, variada o compleja?",
    "33c. ¿Tu trabajo requiere que analices con detenimiento información compleja antes de actuar?",
    "33d. ¿Tu trabajo requiere que tomes decisiones con rapidez, sin tiempo para pensarlas con calma?",
    "33e. ¿Tu trabajo requiere que busques soluciones nuevas a problemas que no habías encontrado antes?",
    "33f. ¿Tu trabajo requiere que mantengas un alto nivel de concentración durante periodos prolongados?",
    "34a. En tu trabajo, ¿tienes que tratar con clientes, usuarios, pacientes o alumnos que se muestran exigentes o difíciles?",
    "34b. En tu trabajo, ¿tienes que atender a personas que están pasando por situaciones de sufrimiento, dolor o angustia?",
    "34c. En tu trabajo, ¿tienes que hacer frente a personas que se muestran agresivas, hostiles o descontentas contigo?",
    "34d. En tu trabajo, ¿tienes que ocultar tus emociones y mostrarte amable aunque la situación te afecte personalmente?",
    "35. ¿Tu trabajo te expone a situaciones que te afectan emocionalmente y que te cuesta manejar?",
    "36. ¿Te cuesta desconectar del trabajo y dejar de pensar en él cuando terminas tu jornada?",
    "37. ¿Consideras que tu trabajo es rutinario o monótono?",
    "38. ¿En qué medida consideras que las tareas de tu puesto tienen sentido y merecen la pena?",
    "39. ¿Qué importancia crees que tiene tu trabajo para el conjunto de la empresa u organización?",
    "40a. En general, ¿sientes que tu trabajo es reconocido y apreciado por tus superiores?",
    "40b. En general, ¿sientes que tu trabajo es reconocido y apreciado por tus compañeros?",
    "40c. En general, ¿sientes que tu trabajo es reconocido y apreciado por los clientes o usuarios a los que atiendes?",
    "40d. En general, ¿sientes que tu trabajo es reconocido y apreciado por tu familia y tus amistades?",
    "41. ¿Cómo facilita la empresa tu desarrollo profesional (promoción, carrera profesional, acceso a puestos de mayor responsabilidad)?",
    "42. ¿Cómo valoras la formación que te proporciona la empresa para desempeñar correctamente tu trabajo?",
    "43. En general, ¿cómo valoras la correspondencia entre el esfuerzo que haces en tu trabajo y el reconocimiento que recibes por él?",
    "44. Considerando los deberes y responsabilidades de tu trabajo ¿estás satisfecho con el salario que recibes?",
};

// Option strings, items 1 to 89: "label|score|label|score|...|".
constexpr std::array<const char*, kItemCount> kOptionStrings = {
    /*  1 */ "siempre o casi siempre|8|a menudo|7|a veces|4|nunca o casi nunca|0|",
    /*  2 */ "siempre o casi siempre|9|a menudo|8|a veces|6|nunca o casi nunca|0|",
    /*  3 */ "siempre o casi siempre|0|a menudo|2|a veces|5|nunca o casi nunca|9|",
    /*  4 */ "siempre o casi siempre|10|a menudo|8|a veces|4|nunca o casi nunca|0|",
    /*  5 */ "siempre o casi siempre|0|a menudo|4|a veces|7|nunca o casi nunca|10|",
    /*  6 */ "siempre o casi siempre|0|a menudo|2|a veces|7|nunca o casi nunca|10|",
    /*  7 */ "siempre o casi siempre|0|a menudo|3|a veces|8|nunca o casi nunca|10|",
    /*  8 */ "siempre o casi siempre|0|a menudo|2|a veces|7|nunca o casi nunca|10|",
    /*  9 */ "siempre o casi siempre|0|a menudo|2|a veces|7|nunca o casi nunca|10|",
    /* 10 */ "Siempre o casi siempre|0|A menudo|2|A veces|6|Nunca o casi nunca|9|",
    /* 11 */ "Siempre o casi siempre|0|A menudo|2|A veces|7|Nunca o casi nunca|10|",
    /* 12 */ "Siempre o casi siempre|0|A menudo|2|A veces|6|Nunca o casi nunca|9|",
    /* 13 */ "Siempre o casi siempre|0|A menudo|2|A veces|7|Nunca o casi nunca|9|",
    /* 14 */ "Siempre o casi siempre|0|A menudo|3|A veces|7|Nunca o casi nunca|9|",
    /* 15 */ "Siempre o casi siempre|0|A menudo|3|A veces|7|Nunca o casi nunca|9|",
    /* 16 */ "Siempre o casi siempre|0|A menudo|3|A veces|7|Nunca o casi nunca|10|",
    /* 17 */ "Siempre o casi siempre|0|A menudo|3|A veces|7|Nunca o casi nunca|9|No trabajo a turnos|0|",
    /* 18 */ "Puedo decidir|1|Se me consulta|3|Sólo recibo información|5|Ninguna participación|9|",
    /* 19 */ "Puedo decidir|1|Se me consulta|2|Sólo recibo información|5|Ninguna participación|9|",
    /* 20 */ "Puedo decidir|1|Se me consulta|2|Sólo recibo información|4|Ninguna participación|6|",
    /* 21 */ "Puedo decidir|0|Se me consulta|2|Sólo recibo información|4|Ninguna participación|6|",
    /* 22 */ "Puedo decidir|0|Se me consulta|2|Sólo recibo información|4|Ninguna participación|6|",
    /* 23 */ "Puedo decidir|0|Se me consulta|2|Sólo recibo información|4|Ninguna participación|6|",
    /* 24 */ "Puedo decidir|1|Se me consulta|2|Sólo recibo información|6|Ninguna participación|9|",
    /* 25 */ "no interviene|6|insuficiente|5|adecuada|0|excesiva|9|",
    /* 26 */ "no interviene|6|insuficiente|5|adecuada|0|excesiva|9|",
    /* 27 */ "no interviene|6|insuficiente|5|adecuada|0|excesiva|9|",
    /* 28 */ "no interviene|6|insuficiente|5|adecuada|0|excesiva|9|",
    /* 29 */ "no hay información|9|insuficiente|7|es adecuada|0|",
    /* 30 */ "no hay información|9|insuficiente|7|es adecuada|0|",
    /* 31 */ "no hay información|9|insuficiente|7|es adecuada|0|",
    /* 32 */ "no hay información|9|insuficiente|6|es adecuada|0|",
    /* 33 */ "muy clara|0|clara|3|poco clara|7|nada clara|10|",
    /* 34 */ "muy clara|0|clara|3|poco clara|7|nada clara|10|",
    /* 35 */ "muy clara|0|clara|3|poco clara|8|nada clara|10|",
    /* 36 */ "muy clara|0|clara|3|poco clara|7|nada clara|10|",
    /* 37 */ "muy clara|0|clara|2|poco clara|7|nada clara|10|",
    /* 38 */ "muy clara|0|clara|3|poco clara|7|nada clara|10|",
    /* 39 */ "siempre o casi siempre|10|A menudo|8|A veces|4|Nunca o casi nunca|0|",
    /* 40 */ "siempre o casi siempre|10|A menudo|8|A veces|4|Nunca o casi nunca|0|",
    /* 41 */ "siempre o casi siempre|10|A menudo|8|A veces|5|Nunca o casi nunca|0|",
    /* 42 */ "siempre o casi siempre|10|A menudo|8|A veces|5|Nunca o casi nunca|1|",
    /* 43 */ "siempre o casi siempre|9|A menudo|8|A veces|5|Nunca o casi nunca|0|",
    /* 44 */ "siempre o casi siempre|0|A menudo|2|A veces|6|Nunca o casi nunca|9|No tengo, no hay otras personas|0|",
    /* 45 */ "siempre o casi siempre|0|A menudo|2|A veces|6|Nunca o casi nunca|10|No tengo, no hay otras personas|0|",
    /* 46 */ "siempre o casi siempre|0|A menudo|2|A veces|6|Nunca o casi nunca|9|No tengo, no hay otras personas|0|",
    /* 47 */ "siempre o casi siempre|0|A menudo|2|A veces|6|Nunca o casi nunca|9|No tengo, no hay otras personas|0|",
    /* 48 */ "buenas|0|regulares|6|malas|10|no tengo compañeros|0|",
    /* 49 */ "raras veces|2|con frecuencia|8|constantemente|10|no existen|0|",
    /* 50 */ "raras veces|7|con frecuencia|9|constantemente|10|no existen|0|",
    /* 51 */ "raras veces|6|con frecuencia|9|constantemente|10|no existen|0|",
    /* 52 */ "raras veces|7|con frecuencia|9|constantemente|10|no existen|0|",
    /* 53 */ "deja que sean los implicados quienes solucionen el tema|9|pide a los mandos de los afectados que traten de buscar una solución al problema|7|tiene establecido un procedimiento formal de actuación|1|desconozco cómo se gestionan esas situaciones|8|",
    /* 54 */ "siempre o casi siempre|10|a menudo|8|a veces|6|nunca|0|",
    /* 55 */ "siempre o casi siempre|10|a menudo|8|a veces|3|nunca o casi nunca|6|",
    /* 56 */ "muy alta|8|alta|5|media|0|baja|7|muy baja|10|",
    /* 57 */ "siempre o casi siempre|0|a menudo|3|a veces|7|nunca o casi nunca|10|",
    /* 58 */ "siempre o casi siempre|10|a menudo|8|a veces|4|nunca o casi nunca|0|",
    /* 59 */ "siempre o casi siempre|10|a menudo|8|a veces|3|nunca o casi nunca|0|",
    /* 60 */ "excesiva|10|elevada|8|adecuada|0|escasa|7|muy escasa|9|",
    /* 61 */ "siempre o casi siempre|9|a menudo|7|a veces|3|nunca o casi nunca|0|",
    /* 62 */ "siempre o casi siempre|9|a menudo|7|a veces|3|nunca o casi nunca|0|",
    /* 63 */ "siempre o casi siempre|10|a menudo|7|a veces|3|nunca o casi nunca|0|",
    /* 64 */ "siempre o casi siempre|9|a menudo|7|a veces|3|nunca o casi nunca|0|",
    /* 65 */ "siempre o casi siempre|10|a menudo|8|a veces|3|nunca o casi nunca|0|",
    /* 66 */ "siempre o casi siempre|9|a menudo|7|a veces|4|nunca o casi nunca|0|",
    /* 67 */ "Siempre o casi siempre|7|A menudo|4|A veces|2|Nunca o casi nunca|9|",
    /* 68 */ "Siempre o casi siempre|9|A menudo|4|A veces|2|Nunca o casi nunca|8|",
    /* 69 */ "Siempre o casi siempre|8|A menudo|4|A veces|2|Nunca o casi nunca|10|",
    /* 70 */ "Siempre o casi siempre|9|A menudo|6|A veces|2|Nunca o casi nunca|8|",
    /* 71 */ "Siempre o casi siempre|9|A menudo|4|A veces|2|Nunca o casi nunca|8|",
    /* 72 */ "Siempre o casi siempre|9|A menudo|7|A veces|3|Nunca o casi nunca|0|",
    /* 73 */ "Siempre o casi siempre|9|A menudo|7|A veces|3|Nunca o casi nunca|0|No tengo, no trato|0|",
    /* 74 */ "Siempre o casi siempre|9|A menudo|7|A veces|3|Nunca o casi nunca|0|No tengo, no trato|0|",
    /* 75 */ "Siempre o casi siempre|10|A menudo|8|A veces|4|Nunca o casi nunca|0|No tengo, no trato|0|",
    /* 76 */ "Siempre o casi siempre|9|A menudo|7|A veces|3|Nunca o casi nunca|0|No tengo, no trato|0|",
    /* 77 */ "siempre o casi siempre|10|a menudo|8|a veces|5|nunca o casi nunca|0|",
    /* 78 */ "siempre o casi siempre|10|a menudo|7|a veces|4|nunca o casi nunca|0|",
    /* 79 */ "no|0|a veces|4|bastante|7|mucho|10|",
    /* 80 */ "mucho|0|bastante|2|poco|8|nada|10|",
    /* 81 */ "no es muy importante|8|es importante|4|es muy importante|0|no lo sé|9|",
    /* 82 */ "Siempre o casi siempre|0|A menudo|2|A veces|7|Nunca o casi nunca|10|No tengo, no trato|0|",
    /* 83 */ "Siempre o casi siempre|0|A menudo|3|A veces|7|Nunca o casi nunca|10|No tengo, no trato|0|",
    /* 84 */ "Siempre o casi siempre|0|A menudo|2|A veces|7|Nunca o casi nunca|10|No tengo, no trato|0|",
    /* 85 */ "Siempre o casi siempre|0|A menudo|2|A veces|7|Nunca o casi nunca|10|No tengo, no trato|0|",
    /* 86 */ "adecuadamente|0|regular|5|insuficientemente|8|no existe posibilidad de desarrollo profesional|9|",
    /* 87 */ "muy adecuada|0|suficiente|2|insuficiente en algunos casos|6|totalmente insuficiente|9|",
    /* 88 */ "muy adecuada|0|suficiente|3|insuficiente en algunos casos|7|totalmente insuficiente|10|",
    /* 89 */ "muy satisfecho|0|satisfecho|2|insatisfecho|7|muy insatisfecho|9|",
};

// The three arrays run in parallel: index 0 belongs to item 1 in each of them. Construction fills
// only the texts; options and rows stay empty until SplitItemBank runs, so the texts can be read
// before it while the lists and scores cannot be relied on.
struct TItemBank {
    std::array<std::string, kItemCount> texts;  // Windows-1252
    std::array<platform::TStringList, kItemCount> options;
    std::array<TScoreRow, kItemCount> rows{};

    // Converts the texts once, which lets ItemText hand out a reference instead of converting on
    // each call. In Windows-1252 each character is one byte, so byte positions and lengths are
    // character positions too.
    TItemBank() {
        // Each of the kItemCount places needs its text in the source table: the compiler refuses
        // surplus entries, but missing ones at the end would become null pointers here.
        for (int i = 0; i < kItemCount; ++i)
            texts[static_cast<size_t>(i)] = platform::Utf8ToCp1252(kItemTexts[static_cast<size_t>(i)]);
    }
};

// Built on first use (SplitItemBank at start) and kept until the process ends.
TItemBank& Bank() {
    // A local static is constructed by the first call, even if several threads arrive together,
    // and in time for code that runs before main. That protects the construction only:
    // SplitItemBank later changes the same object without a lock, so it has to finish before
    // another thread reads the lists or rows.
    static TItemBank bank;
    return bank;
}

// Turns an item number counted from 1 into an array index: 1 gives 0 and 89 gives 88. Nothing
// checks the range, and item 0 would wrap round to the largest size_t, so callers must pass 1 to
// kItemCount. CheckFactors, for one, skips other numbers before it asks for a row.
size_t Index(int item) { return static_cast<size_t>(item - 1); }

}  // namespace

// Converts a score and ends the program when that fails, so a returned value is a number that was
// really in the text. The item is used only for the message. There is no return after the failure
// branch, so the function depends on Halt not coming back.
int32_t ParseNumber(const std::string& text, int item) {
    // The condition asks whether a number was found, not whether it differs from 0; a score of 0,
    // as in "nunca o casi nunca|0|", therefore passes.
    if (std::optional<int32_t> value = platform::TryStrToInt(text))
        return *value;
    platform::ShowMessage("Error en número:" + text + " en línea " + platform::IntToStr(item));
    platform::Halt(0);
}

// Cuts an option string at its bars, taking a label and a score in each turn. For "no|0|a
// veces|4|bastante|7|mucho|10|" the turns add no with 0, a veces with 4, bastante with 7 and mucho
// with 10, and the count ends at 4. Text after the last score that has no bar of its own is not a
// full pair and is left out without a message.
void SplitOptionString(const char* optionString, platform::TStringList& labels, TScoreRow& row,
                       int item) {
    // Both results are emptied first, so a second run over the same item replaces its options
    // instead of adding them again.
    labels.Clear();
    // The fresh row sets count back to 0; count is also the index at which the next score is
    // stored, so the row must be reset before the loop.
    row = TScoreRow{};
    // A null string is read as an empty one and leaves the item without options. The view only
    // points into the caller's characters, which must stay in place until the loop ends; nothing
    // is copied until a score is parsed or a label converted.
    std::string_view rest = optionString ? optionString : "";
    size_t bar = rest.find('|');
    while (bar != std::string_view::npos) {
        // The label stays readable after the next line, because remove_prefix moves only the start
        // of rest and not the characters. An empty label, from a bar at the very start of rest, is
        // taken like any other.
        const std::string_view label = rest.substr(0, bar);
        rest.remove_prefix(bar + 1);
        // The score runs to the next "|" (or to the end of a string that lacks its last one).
        const size_t end = rest.find('|');
        // With end at npos, substr takes everything that is left, so "mucho|10" gives the score 10
        // just as "mucho|10|" does.
        const std::string_view score = rest.substr(0, end);
        // Drops the score and its bar. When there is no closing bar the whole rest goes, since
        // npos + 1 would wrap round to 0 and remove nothing.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Parsing comes before the check for space in the row, so a malformed score ends the
        // program even when it belongs to an option that would be left out. The copy to a
        // std::string is needed because ParseNumber does not take a view.
        const int32_t value = ParseNumber(std::string(score), item);
        // A row holds ten options; any further ones are left out of both the
        // list and the row so that the two always agree.
        if (row.count < kMaxOptions) {
            // Conversion is done label by label after the split. The bar is a single byte that
            // never occurs inside a longer UTF-8 character, so splitting the unconverted text
            // cannot cut one in two. "Sólo recibo información" goes from 25 bytes to 23.
            labels.Add(platform::Utf8ToCp1252(label));
            // Stored from index 0, whereas CheckFactors asks for scores by option number from 1
            // through Score. The scores need not rise or fall: item 67 has 7, 4, 2 and 9, so the
            // largest has to be searched for.
            row.scores[row.count] = value;
            ++row.count;
        }
        bar = rest.find('|');
    }
}

// Fills the option lists and score rows of all items. It must run before GetScoreRow,
// ItemOptionCount or GetItemOptions give anything but empty results, and before the check of the
// factor tables. The first score in item order that cannot be parsed ends the program, so a return
// means that every option string was read.
void SplitItemBank() {
    TItemBank& bank = Bank();
    for (int item = 1; item <= kItemCount; ++item)
        SplitOptionString(kOptionStrings[Index(item)], bank.options[Index(item)],
                          bank.rows[Index(item)], item);
}

// Returns a copy, so a caller can keep or change the row without touching the bank. The signature
// fits the scoreRow argument of CheckFactors, which is how the stored factor tables are checked
// against these rows. Item 81, for example, gives 8, 4, 0 and 9, whose largest score, 9, enters
// the sum of its factor.
TScoreRow GetScoreRow(int item) { return Bank().rows[Index(item)]; }

// Taken from the label list, which after the split has as many entries as the score row. The
// number differs between items: 3 for item 29, 4 for item 1 and 5 for item 17.
int ItemOptionCount(int item) { return Bank().options[Index(item)].Count(); }

// Returns the text up to the first blank, with its full stop. The label is not the item number:
// item 10 has "10a.", item 18 has "11a." and item 89 has "44.".
std::string ItemLabel(int item) {
    const std::string& text = Bank().texts[Index(item)];
    const size_t blank = text.find(' ');
    // A text without a blank has no label that could be told apart, so the result is empty rather
    // than the whole text.
    return blank == std::string::npos ? std::string() : text.substr(0, blank);
}

// The text includes the label at its start. The reference points into the bank, whose texts are
// not changed after construction, so it stays valid until the process ends.
const std::string& ItemText(int item) { return Bank().texts[Index(item)]; }

// Gives access to the bank's own list, not a copy. A further SplitItemBank would clear and refill
// that same list, so a caller that holds the reference would see it change.
const platform::TStringList& GetItemOptions(int item) { return Bank().options[Index(item)]; }

// The compiled-in string itself, still in UTF-8 and with its bars and scores. It does not touch
// the bank and can be read before the split; unlike the labels in GetItemOptions it has not been
// converted.
const char* ItemOptionString(int item) { return kOptionStrings[Index(item)]; }

}  // namespace quorva
