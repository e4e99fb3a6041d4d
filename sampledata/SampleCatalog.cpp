/*
 * Defines the fixed lists the sample practice is built from: procedure and payment codes,
 * carriers, claim receivers, diagnoses, towns, name and street parts, employers, specialties,
 * insurance classes and billing codes. Each accessor builds its list once, as a function-local
 * static on its first call, and returns a const reference to that one object. Callers can
 * therefore keep pointers into the lists for as long as the program runs; the generator keeps
 * const Code* and const Carrier* in its reference data and policies. Nothing here draws on chance.
 * The generator picks from these lists and derives the other fee schedules, allowed amounts and
 * insurance rules from the fields set here.
 */
#include "SampleCatalog.h"

namespace SampleCatalog {

// Each initializer follows the field order of Code: code, transaction type letter, description,
// schedule A fee, insurance category, use, then copay, taxable, patient-only, negative, global
// days, type of service, modifier and age range. Fields left off keep their defaults: no flags, no
// global period, empty type of service and modifier, ages 0 to 200. Payment rows give category
// '\0', so insertReference writes no insurance category for them. Only the adjustment and
// write-off rows set the negative flag. Only the minor procedures set a global period, of 10 or 90
// days.
const QList<Code>& codes()
{
    using enum Use;
    // Fees are schedule A; descriptions are the practice's own short texts.
    static const QList<Code> list = {
        // Office visits: the copay is collected at the desk.
        {"99202", 'A', "New patient visit, straightforward", 110.00, 'A', NewVisit, true, false, false, false, 0, "1"},
        {"99203", 'A', "New patient visit, low complexity", 165.00, 'A', NewVisit, true, false, false, false, 0, "1"},
        {"99204", 'A', "New patient visit, moderate complexity", 245.00, 'A', NewVisit, true, false, false, false, 0, "1"},
        {"99212", 'A', "Office visit, straightforward", 75.00, 'A', Visit, true, false, false, false, 0, "1"},
        {"99213", 'A', "Office visit, low complexity", 120.00, 'A', Visit, true, false, false, false, 0, "1"},
        {"99214", 'A', "Office visit, moderate complexity", 175.00, 'A', Visit, true, false, false, false, 0, "1"},
        {"99215", 'A', "Office visit, high complexity", 240.00, 'A', Visit, true, false, false, false, 0, "1"},
        // Check-ups by age; category B is usually covered in full.
        {"99391", 'A', "Well child visit, infant", 190.00, 'B', Preventive, false, false, false, false, 0, "1", "", 0, 0},
        {"99392", 'A', "Well child visit, age 1 to 4", 195.00, 'B', Preventive, false, false, false, false, 0, "1", "", 1, 4},
        {"99393", 'A', "Well child visit, age 5 to 11", 200.00, 'B', Preventive, false, false, false, false, 0, "1", "", 5, 11},
        {"99394", 'A', "Preventive visit, age 12 to 17", 210.00, 'B', Preventive, false, false, false, false, 0, "1", "", 12, 17},
        {"99395", 'A', "Preventive visit, age 18 to 39", 215.00, 'B', Preventive, false, false, false, false, 0, "1", "", 18, 39},
        {"99396", 'A', "Preventive visit, age 40 to 64", 235.00, 'B', Preventive, false, false, false, false, 0, "1", "", 40, 64},
        {"99397", 'A', "Preventive visit, age 65 and over", 255.00, 'B', Preventive, false, false, false, false, 0, "1", "", 65, 200},
        // Injections and immunizations.
        {"90471", 'A', "Immunization administration", 28.00, 'C', Injection, false, false, false, false, 0, "1"},
        {"90686", 'B', "Influenza vaccine, preservative free", 36.00, 'C', Injection, false, false, false, false, 0, "1"},
        {"90715", 'B', "Tetanus and diphtheria booster", 58.00, 'C', Injection, false, false, false, false, 0, "1"},
        {"96372", 'A', "Therapeutic injection", 42.00, 'C', Injection, false, false, false, false, 0, "1"},
        {"J1030", 'B', "Methylprednisolone acetate 40 mg", 18.00, 'C', Injection, false, false, false, false, 0, "1"},
        {"J3301", 'B', "Triamcinolone acetonide 10 mg", 12.50, 'C', Injection, false, false, false, false, 0, "1"},
        // Laboratory.
        {"36415", 'C', "Venipuncture", 15.00, 'E', InsideLab, false, false, false, false, 0, "5"},
        {"81002", 'C', "Urinalysis, dipstick", 12.00, 'E', InsideLab, false, false, false, false, 0, "5"},
        {"83036", 'C', "Hemoglobin A1c", 32.00, 'E', InsideLab, false, false, false, false, 0, "5"},
        {"87880", 'C', "Rapid strep test", 26.00, 'E', InsideLab, false, false, false, false, 0, "5"},
        {"82962", 'C', "Glucose, blood by meter", 10.00, 'E', InsideLab, false, false, false, false, 0, "5"},
        {"85025", 'D', "Complete blood count", 35.00, 'E', OutsideLab, false, false, false, false, 0, "5"},
        {"80053", 'D', "Comprehensive metabolic panel", 46.00, 'E', OutsideLab, false, false, false, false, 0, "5"},
        {"80061", 'D', "Lipid panel", 42.00, 'E', OutsideLab, false, false, false, false, 0, "5"},
        {"84443", 'D', "Thyroid stimulating hormone", 48.00, 'E', OutsideLab, false, false, false, false, 0, "5"},
        // Imaging and tests in the office.
        {"71046", 'A', "Chest x-ray, two views", 95.00, 'D', Xray, false, false, false, false, 0, "4"},
        {"73030", 'A', "Shoulder x-ray", 82.00, 'D', Xray, false, false, false, false, 0, "4"},
        {"72100", 'A', "Lumbar spine x-ray", 92.00, 'D', Xray, false, false, false, false, 0, "4"},
        {"73610", 'A', "Ankle x-ray, three views", 88.00, 'D', Xray, false, false, false, false, 0, "4"},
        {"93000", 'A', "Electrocardiogram with report", 68.00, 'D', Xray, false, false, false, false, 0, "5"},
        {"94010", 'A', "Spirometry", 72.00, 'D', Xray, false, false, false, false, 0, "5"},
        // Minor procedures; follow-ups inside the global period are not charged.
        {"10060", 'E', "Incision and drainage of abscess", 215.00, 'F', Minor, false, false, false, false, 10, "2"},
        {"12001", 'E', "Simple repair of wound, up to 2.5 cm", 185.00, 'F', Minor, false, false, false, false, 10, "2"},
        {"17110", 'E', "Destruction of benign lesions", 150.00, 'F', Minor, false, false, false, false, 10, "2"},
        {"11750", 'E', "Removal of nail plate", 320.00, 'F', Minor, false, false, false, false, 90, "2"},
        {"20610", 'A', "Injection of major joint", 125.00, 'F', Minor, false, false, false, false, 0, "2", "RT"},
        // Products sold at the desk: taxable.
        {"A4570", 'B', "Splint, prefabricated", 28.00, 'G', Supply, false, true, false, false, 0, "9"},
        {"E0114", 'B', "Crutches, underarm, pair", 58.00, 'G', Supply, false, true, false, false, 0, "9"},
        {"L3908", 'B', "Wrist brace, prefabricated", 65.00, 'G', Supply, false, true, false, false, 0, "9"},
        {"99070", 'B', "Supplies and materials", 16.00, 'G', Supply, false, true, false, false, 0, "9"},
        // Fees the patient pays in any case.
        {"FORMS", 'A', "Completion of forms", 25.00, 'H', Forms, false, false, true, false, 0, ""},
        {"MISSED", 'H', "Missed appointment fee", 35.00, 'H', Missed, false, false, true, false, 0, ""},
        {"FINCHG", 'H', "Finance charge", 5.00, 'H', FinanceCharge, false, false, true, false, 0, ""},
        {"TAX", 'G', "Sales tax", 0.00, 'H', Tax, false, false, true, false, 0, ""},
        // Payments, adjustments and comments.
        {"INSPAY", 'I', "Insurance payment", 0, '\0', Payment},
        {"COPAYCA", 'J', "Copayment, cash", 0, '\0', Payment},
        {"COPAYCK", 'K', "Copayment, check", 0, '\0', Payment},
        {"COPAYCC", 'L', "Copayment, credit card", 0, '\0', Payment},
        {"CASH", 'M', "Patient payment, cash", 0, '\0', Payment},
        {"CHECK", 'N', "Patient payment, check", 0, '\0', Payment},
        {"CREDIT", 'O', "Patient payment, credit card", 0, '\0', Payment},
        {"DEDUCT", 'P', "Deductible", 0, '\0', Payment},
        {"ADJ", 'S', "Adjustment", 0, '\0', Payment, false, false, false, true},
        {"PATWO", 'S', "Patient write-off", 0, '\0', Payment, false, false, false, true},
        {"SMBAL", 'S', "Small balance write-off", 0, '\0', Payment, false, false, false, true},
        {"INSWO", 'T', "Insurance contractual write-off", 0, '\0', Payment, false, false, false, true},
        {"WITHHOLD", 'U', "Insurance withhold", 0, '\0', Payment, false, false, false, true},
        {"TAKEBACK", 'V', "Insurance take back", 0, '\0', Payment},
        {"COMMENT", 'Z', "Comment", 0, '\0', Payment},
        {"NOTE", 'Z', "Billing note", 0, '\0', Payment},
    };
    // The same static object comes back on every call. Reference::codeInfo and Reference::byUse
    // hold addresses of its entries, which stay valid because the list is built once and never
    // changed.
    return list;
}

// The entries follow Carrier's field order: code, name, type, insurance class, billing method,
// receiver, allowed percent, covered percent, deductible, withholds, secondary only, then the
// address and phone. The paper carriers have an empty receiver. The generator gives EMC payor
// numbers only to carriers with a receiver, and it takes a non-empty receiver to mean remittances
// arrive electronically.
const QList<Carrier>& carriers()
{
    // Two entries set withholds; settleClaim keeps back five percent of their payments. Two set
    // secondaryOnly; these never join the commercial list used for primary policies. A deductible
    // of 0 means a policy of that carrier never gets one. allowedPercent scales the schedule A fee
    // into the allowed amounts, and coveredPercent becomes a policy's covered share.
    static const QList<Carrier> list = {
        {"MCR01", "Medicare Part B", "Medicare", "MCARE", "Electronic", "ECR02", 62, 80, 240, false, false,
         "PO Box 6700", "Columbus", "OH", "43216", "(800)555-0110"},
        {"MCD01", "State Medicaid Program", "Medicaid", "MCAID", "Electronic", "ECR03", 48, 100, 0, false, false,
         "PO Box 1461", "Columbus", "OH", "43218", "(800)555-0123"},
        {"HRB01", "Harborview Health Plan", "Group Health Plan", "COMM", "Electronic", "ECR01", 78, 80, 500, false,
         false, "1200 Harbor Way", "Cleveland", "OH", "44114", "(888)555-0141"},
        {"SUM01", "Summit Mutual Insurance", "Group Health Plan", "COMM", "Electronic", "ECR01", 74, 80, 1000, false,
         false, "45 Summit Plaza", "Cincinnati", "OH", "45202", "(888)555-0152"},
        {"KEY01", "Keystone Health Partners", "Group Health Plan", "PPO", "Electronic", "ECR01", 80, 90, 250, false,
         false, "300 Keystone Blvd", "Pittsburgh", "PA", "15222", "(877)555-0163"},
        {"PRA01", "Prairie Life and Health", "Group Health Plan", "COMM", "Paper", "", 70, 80, 750, false, false,
         "88 Prairie Ave", "Des Moines", "IA", "50309", "(866)555-0174"},
        {"CAS01", "Cascade Benefit Plans", "Group Health Plan", "PPO", "Electronic", "ECR01", 76, 80, 500, false,
         false, "2100 Cascade Dr", "Indianapolis", "IN", "46204", "(877)555-0185"},
        {"EVG01", "Evergreen HMO", "HMO", "HMO", "Electronic", "ECR01", 72, 100, 0, true, false,
         "17 Evergreen Ct", "Dayton", "OH", "45402", "(888)555-0196"},
        {"LAK01", "Lakeshore PPO Network", "PPO", "PPO", "Electronic", "ECR01", 82, 80, 300, false, false,
         "950 Lakeshore Rd", "Toledo", "OH", "43604", "(866)555-0107"},
        {"SIL01", "Silverline Health Insurance", "Group Health Plan", "COMM", "Electronic", "ECR01", 77, 80, 600,
         false, false, "6 Silverline Sq", "Louisville", "KY", "40202", "(877)555-0118"},
        {"RED01", "Redwood Union Benefit Trust", "Group Health Plan", "COMM", "Paper", "", 85, 80, 400, false, false,
         "410 Union St", "Akron", "OH", "44308", "(866)555-0129"},
        {"CTH01", "Coastal Teachers Health Plan", "Group Health Plan", "PPO", "Electronic", "ECR01", 79, 90, 250,
         false, false, "72 School House Ln", "Columbus", "OH", "43215", "(888)555-0130"},
        {"TCE01", "Tri-County Employers Trust", "Group Health Plan", "COMM", "Electronic", "ECR01", 73, 80, 800, false,
         false, "5 Commerce Park", "Canton", "OH", "44702", "(877)555-0141"},
        {"MIL01", "Military Family Health Plan", "Military", "GOVT", "Electronic", "ECR01", 64, 80, 150, false, false,
         "PO Box 7031", "Madison", "WI", "53707", "(800)555-0152"},
        {"MCA01", "Meridian Care Advantage", "HMO", "HMO", "Electronic", "ECR01", 66, 100, 0, true, false,
         "1 Meridian Center", "Columbus", "OH", "43219", "(888)555-0163"},
        {"HSS01", "Heartland Senior Supplement", "Medicare Suppl.", "MSUPP", "Electronic", "ECR01", 62, 100, 0,
         false, true, "240 Heartland Pkwy", "Omaha", "NE", "68102", "(866)555-0174"},
        {"GRS01", "Granite Secondary Benefits", "Supplemental", "COMM", "Paper", "", 70, 100, 0, false, true,
         "19 Granite St", "Manchester", "NH", "03101", "(877)555-0185"},
        {"NGC01", "Northgate Casualty Company", "Workers Comp", "WCOMP", "Paper", "", 90, 100, 0, false,
         false, "800 Northgate Rd", "Columbus", "OH", "43229", "(800)555-0196"},
        {"PAI01", "Pinnacle Auto Insurance", "Automobile", "AUTO", "Paper", "", 95, 100, 0, false, false,
         "33 Pinnacle Dr", "Worthington", "OH", "43085", "(800)555-0107"},
        {"FRT01", "Frontier Employee Benefits", "Group Health Plan", "COMM", "Electronic", "ECR01", 75, 80, 1500,
         false, false, "1010 Frontier Way", "Lexington", "KY", "40507", "(866)555-0118"},
    };
    // Policy::carrier and Reference::carriers point at entries of this one static list, so those
    // pointers stay valid for the whole run.
    return list;
}

// A receiver's code is the value carriers name in their receiver field. insertReference copies the
// name, submitter and maximum transactions into KVECR as they are. It adds an address and phone
// drawn from the reference stream.
const QList<Receiver>& receivers()
{
    static const QList<Receiver> list = {
        {"ECR01", "Clearpath Claims Exchange", "CPX448120", 50},
        {"ECR02", "Medicare Claims Gateway", "MCG200931", 50},
        {"ECR03", "State Medicaid EDI Services", "SME51877", 28},
    };
    // Returned by reference, like every list in this namespace. insertReference only reads from it
    // while it writes the receiver rows.
    return list;
}

// visit draws diagnoses from this list by position. insertReference stores each description cut to
// 40 characters, and postCharge copies those shortened texts onto the charge lines.
const QList<Diagnosis>& diagnoses()
{
    // Public diagnosis code numbers with the practice's own descriptions.
    static const QList<Diagnosis> list = {
        {"I10", "Essential (primary) hypertension"},
        {"E11.9", "Type 2 diabetes mellitus without complications"},
        {"E11.65", "Type 2 diabetes mellitus with hyperglycemia"},
        {"E78.5", "Hyperlipidemia, unspecified"},
        {"E78.00", "Pure hypercholesterolemia, unspecified"},
        {"E03.9", "Hypothyroidism, unspecified"},
        {"E66.9", "Obesity, unspecified"},
        {"J06.9", "Acute upper respiratory infection, unspecified"},
        {"J02.9", "Acute pharyngitis, unspecified"},
        {"J02.0", "Streptococcal pharyngitis"},
        {"J01.90", "Acute sinusitis, unspecified"},
        {"J20.9", "Acute bronchitis, unspecified"},
        {"J45.909", "Unspecified asthma, uncomplicated"},
        {"J44.9", "Chronic obstructive pulmonary disease, unspecified"},
        {"J30.9", "Allergic rhinitis, unspecified"},
        {"H66.90", "Otitis media, unspecified, unspecified ear"},
        {"H10.9", "Unspecified conjunctivitis"},
        {"N39.0", "Urinary tract infection, site not specified"},
        {"K21.9", "Gastro-esophageal reflux disease without esophagitis"},
        {"K59.00", "Constipation, unspecified"},
        {"R10.9", "Unspecified abdominal pain"},
        {"R05.9", "Cough, unspecified"},
        {"R50.9", "Fever, unspecified"},
        {"R51.9", "Headache, unspecified"},
        {"R53.83", "Other fatigue"},
        {"R42", "Dizziness and giddiness"},
        {"M54.50", "Low back pain, unspecified"},
        {"M54.2", "Cervicalgia"},
        {"M25.511", "Pain in right shoulder"},
        {"M25.561", "Pain in right knee"},
        {"M17.11", "Unilateral primary osteoarthritis, right knee"},
        {"M79.7", "Fibromyalgia"},
        {"S93.401A", "Sprain of right ankle, initial encounter"},
        {"S61.411A", "Laceration of right hand, initial encounter"},
        {"S52.501A", "Fracture of right radius, initial encounter"},
        {"L02.411", "Cutaneous abscess of right axilla"},
        {"L03.115", "Cellulitis of right lower limb"},
        {"L60.0", "Ingrowing nail"},
        {"B07.9", "Viral wart, unspecified"},
        {"L70.0", "Acne vulgaris"},
        {"L30.9", "Dermatitis, unspecified"},
        {"F41.1", "Generalized anxiety disorder"},
        {"F32.9", "Major depressive disorder, single episode, unspecified"},
        {"G47.00", "Insomnia, unspecified"},
        {"G43.909", "Migraine, unspecified, not intractable"},
        {"I48.91", "Unspecified atrial fibrillation"},
        {"I25.10", "Atherosclerotic heart disease of native coronary artery"},
        {"D64.9", "Anemia, unspecified"},
        {"N18.3", "Chronic kidney disease, stage 3"},
        {"Z00.00", "General adult examination without abnormal findings"},
        {"Z00.01", "General adult examination with abnormal findings"},
        {"Z00.129", "Routine child health examination without abnormal findings"},
        {"Z23", "Encounter for immunization"},
        {"Z13.220", "Encounter for screening for lipoid disorders"},
        {"Z79.4", "Long term (current) use of insulin"},
        {"Z79.01", "Long term (current) use of anticoagulants"},
        {"Z87.891", "Personal history of nicotine dependence"},
        {"Z71.3", "Dietary counseling and surveillance"},
        {"Z02.0", "Encounter for examination for admission to school"},
        {"Z02.89", "Encounter for other administrative examinations"},
    };
    // The codes here are also the values that makeCases and visit write as literals, such as the
    // two injury diagnoses. Each of those must stay in the list for its description to be found.
    return list;
}

// Each place gives a city, state, three-digit zip prefix and telephone area code. The generator
// appends two drawn digits to the prefix to make a five-digit zip, and uses the area code for home
// phone numbers.
const QList<Place>& places()
{
    // The same list serves the providers, referring doctors and address book entries of
    // insertReference and the households of makePerson.
    static const QList<Place> list = {
        {"Columbus", "OH", "432", "614"},       {"Dublin", "OH", "430", "614"},
        {"Westerville", "OH", "430", "614"},    {"Worthington", "OH", "430", "614"},
        {"Grove City", "OH", "431", "614"},     {"Hilliard", "OH", "430", "614"},
        {"Delaware", "OH", "430", "740"},       {"Newark", "OH", "430", "740"},
        {"Lancaster", "OH", "431", "740"},      {"Marysville", "OH", "430", "937"},
        {"Reynoldsburg", "OH", "430", "614"},   {"Gahanna", "OH", "432", "614"},
        {"Pickerington", "OH", "431", "614"},   {"Upper Arlington", "OH", "432", "614"},
        {"Powell", "OH", "430", "614"},         {"Canal Winchester", "OH", "431", "614"},
        {"Circleville", "OH", "431", "740"},    {"London", "OH", "431", "740"},
        {"Groveport", "OH", "431", "614"},      {"Sunbury", "OH", "430", "740"},
    };
    // makePerson draws a place only for the head of a household. Everyone else in the household
    // copies the head's address.
    return list;
}

// The last rows hold names with an apostrophe, a space or a period, and names of two letters.
// ChartNumbers turns each such character into a zero and pads short names with zeros. "O'Brien"
// with "Mary" gives the base O0BMA000.
const QList<const char*>& lastNames()
{
    // makePerson removes spaces and apostrophes from these names when it builds an e-mail address.
    // "Van Dyke" becomes "vandyke".
    static const QList<const char*> list = {
        "Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Garcia", "Rodriguez", "Wilson",
        "Martinez", "Anderson", "Taylor", "Thomas", "Hernandez", "Moore", "Martin", "Jackson", "Thompson", "White",
        "Lopez", "Lee", "Gonzalez", "Harris", "Clark", "Lewis", "Robinson", "Walker", "Perez", "Hall",
        "Young", "Allen", "Sanchez", "Wright", "King", "Scott", "Green", "Baker", "Adams", "Nelson",
        "Hill", "Ramirez", "Campbell", "Mitchell", "Roberts", "Carter", "Phillips", "Evans", "Turner", "Torres",
        "Parker", "Collins", "Edwards", "Stewart", "Flores", "Morris", "Nguyen", "Murphy", "Rivera", "Cook",
        "Rogers", "Morgan", "Peterson", "Cooper", "Reed", "Bailey", "Bell", "Gomez", "Kelly", "Howard",
        "Ward", "Cox", "Diaz", "Richardson", "Wood", "Watson", "Brooks", "Bennett", "Gray", "James",
        "Reyes", "Cruz", "Hughes", "Price", "Myers", "Long", "Foster", "Sanders", "Ross", "Morales",
        "Powell", "Sullivan", "Russell", "Ortiz", "Jenkins", "Gutierrez", "Perry", "Butler", "Barnes", "Fisher",
        "Henderson", "Coleman", "Simmons", "Patterson", "Jordan", "Reynolds", "Hamilton", "Graham", "Kim", "Gonzales",
        "Alexander", "Ramos", "Wallace", "Griffin", "West", "Cole", "Hayes", "Chavez", "Gibson", "Bryant",
        "Ellis", "Stevens", "Murray", "Ford", "Marshall", "Owens", "McDonald", "Harrison", "Ruiz", "Kennedy",
        "Wells", "Alvarez", "Woods", "Mendoza", "Castillo", "Olson", "Webb", "Washington", "Tucker", "Freeman",
        "Burns", "Henry", "Vasquez", "Snyder", "Simpson", "Crawford", "Jimenez", "Porter", "Mason", "Shaw",
        "Gordon", "Wagner", "Hunter", "Romero", "Hicks", "Dixon", "Hunt", "Palmer", "Robertson", "Black",
        "Holmes", "Stone", "Meyer", "Boyd", "Mills", "Warren", "Fox", "Rose", "Rice", "Moreno",
        "Schmidt", "Patel", "Ferguson", "Nichols", "Herrera", "Medina", "Ryan", "Fernandez", "Weaver", "Daniels",
        "Stephens", "Gardner", "Payne", "Kelley", "Dunn", "Pierce", "Arnold", "Tran", "Spencer", "Peters",
        "Hawkins", "Grant", "Hansen", "Castro", "Hoffman", "Hart", "Elliott", "Cunningham", "Knight", "Bradley",
        "O'Brien", "O'Neil", "McKenzie", "Van Dyke", "St. John", "Li", "Ng", "Du", "Lindqvist", "Kowalski",
    };
    // Each household draws one last name, kept in m_last and shared by all its members. Providers
    // and referring doctors draw their own.
    return list;
}

// First names of women and girls, drawn when a person is female. The same list serves providers
// and referring doctors.
const QList<const char*>& femaleNames()
{
    // The list is read only through pick, so its order matters only through the positions a draw
    // lands on.
    static const QList<const char*> list = {
        "Mary", "Patricia", "Jennifer", "Linda", "Elizabeth", "Barbara", "Susan", "Jessica", "Sarah", "Karen",
        "Lisa", "Nancy", "Betty", "Margaret", "Sandra", "Ashley", "Kimberly", "Emily", "Donna", "Michelle",
        "Carol", "Amanda", "Dorothy", "Melissa", "Deborah", "Stephanie", "Rebecca", "Sharon", "Laura", "Cynthia",
        "Kathleen", "Amy", "Angela", "Shirley", "Anna", "Brenda", "Pamela", "Emma", "Nicole", "Helen",
        "Samantha", "Katherine", "Christine", "Debra", "Rachel", "Carolyn", "Janet", "Catherine", "Maria", "Heather",
        "Diane", "Ruth", "Julie", "Olivia", "Joyce", "Virginia", "Victoria", "Kelly", "Lauren", "Christina",
        "Joan", "Evelyn", "Judith", "Megan", "Andrea", "Cheryl", "Hannah", "Jacqueline", "Martha", "Gloria",
        "Teresa", "Ann", "Sara", "Madison", "Frances", "Kathryn", "Janice", "Jean", "Abigail", "Alice",
        "Sophia", "Isabella", "Mia", "Charlotte", "Amelia", "Harper", "Ava", "Ella", "Grace", "Chloe",
    };
    // Returned by reference, like every list in this namespace.
    return list;
}

// First names of men and boys. The two-letter "Al" fills exactly the two first-name places of a
// chart number base.
const QList<const char*>& maleNames()
{
    // Like the other name lists, this one is read only through pick.
    static const QList<const char*> list = {
        "James", "Robert", "John", "Michael", "David", "William", "Richard", "Joseph", "Thomas", "Charles",
        "Christopher", "Daniel", "Matthew", "Anthony", "Mark", "Donald", "Steven", "Paul", "Andrew", "Joshua",
        "Kenneth", "Kevin", "Brian", "George", "Timothy", "Ronald", "Edward", "Jason", "Jeffrey", "Ryan",
        "Jacob", "Gary", "Nicholas", "Eric", "Jonathan", "Stephen", "Larry", "Justin", "Scott", "Brandon",
        "Benjamin", "Samuel", "Gregory", "Alexander", "Frank", "Patrick", "Raymond", "Jack", "Dennis", "Jerry",
        "Tyler", "Aaron", "Jose", "Adam", "Nathan", "Henry", "Douglas", "Zachary", "Peter", "Kyle",
        "Ethan", "Walter", "Noah", "Jeremy", "Christian", "Keith", "Roger", "Terry", "Gerald", "Harold",
        "Sean", "Austin", "Carl", "Arthur", "Lawrence", "Dylan", "Jesse", "Jordan", "Bryan", "Billy",
        "Liam", "Oliver", "Elijah", "Lucas", "Mason", "Logan", "Owen", "Caleb", "Wyatt", "Al",
    };
    // Returned by reference, like every list in this namespace.
    return list;
}

// Street names are combined with a drawn house number and a street kind, as in "420 Maple Ave".
const QList<const char*>& streets()
{
    // The same street lists serve home addresses and the address book rows written by
    // insertReference.
    static const QList<const char*> list = {
        "Maple", "Oak", "Cedar", "Elm", "Pine", "Walnut", "Chestnut", "Willow", "Birch", "Hickory",
        "Main", "High", "Church", "Park", "Lake", "Hill", "River", "Spring", "Meadow", "Forest",
        "Sunset", "Lincoln", "Washington", "Jefferson", "Madison", "Franklin", "Jackson", "Adams", "Monroe", "Grant",
        "Cherry", "Orchard", "Mill", "Bridge", "Valley", "Highland", "Prospect", "Summit", "Ridge", "Woodland",
    };
    // Returned by reference, like every list in this namespace.
    return list;
}

// Abbreviations that follow the street name in each generated Street 1 line.
const QList<const char*>& streetKinds()
{
    // Ten kinds, each drawn independently of the street name.
    static const QList<const char*> list = {"St", "Ave", "Rd", "Dr", "Ln", "Ct", "Blvd", "Way", "Pl", "Cir"};
    // Returned by reference, like every list in this namespace.
    return list;
}

// insertReference needs more employers than this list holds once the practice is large enough. It
// then cycles through the names again, adding " #2", " #3" and so on. With these 30 names, the
// 31st employer is the first name with " #2".
const QList<const char*>& employers()
{
    // The employer code a working adult gets comes from Reference::employers. These names reach
    // the database only as the Name of each KVADD row, cut to 30 characters.
    static const QList<const char*> list = {
        "Central Ohio Logistics", "Buckeye Tool and Die", "Riverbend School District", "Scioto Valley Bank",
        "Olentangy Software Group", "Capital Area Transit", "Franklin County Services", "Greenway Grocers",
        "Northpoint Insurance Agency", "Millbrook Manufacturing", "Harvest Moon Foods", "Summit Ridge Hospital",
        "Lakeview Construction", "Pioneer Electric Co-op", "Union Station Hotel", "Heritage Home Builders",
        "Bluestone Engineering", "Metro Print and Mail", "Westgate Auto Group", "Cornerstone Credit Union",
        "Brightpath Academy", "Keller Plumbing and Heating", "Redbud Landscaping", "Crestview Retirement Home",
        "Alum Creek Veterinary", "Darby Creek Outfitters", "Hocking Hills Lumber", "Tri-Village Dental",
        "State Office Complex", "Polaris Distribution Center",
    };
    // Returned by reference, like every list in this namespace.
    return list;
}

// "Family Practice" is listed twice, so it fills two of the six places a draw can land on.
// insertReference gives the credentials NP and PA-C to the last two specialties, and MD or DO to
// the others.
const QList<const char*>& specialties()
{
    // Only providers draw from this list. Referring doctors draw from a list of their own inside
    // insertReference.
    static const QList<const char*> list = {"Family Practice", "Internal Medicine", "Pediatrics",
                                            "Family Practice", "Nurse Practitioner", "Physician Assistant"};
    // Returned by reference, like every list in this namespace.
    return list;
}

// Every insurance class that a carrier names appears here. insertReference writes each one to
// KVINC before the carriers that refer to it.
const QList<Named>& insuranceClasses()
{
    // The codes are the values Carrier::insuranceClass holds. The descriptions are stored as they
    // stand.
    static const QList<Named> list = {
        {"MCARE", "Medicare"},        {"MCAID", "Medicaid"},        {"COMM", "Commercial"},
        {"PPO", "Preferred provider"}, {"HMO", "Managed care"},      {"MSUPP", "Medicare supplement"},
        {"GOVT", "Government plan"},  {"WCOMP", "Workers compensation"}, {"AUTO", "Automobile"},
    };
    // Returned by reference, like every list in this namespace.
    return list;
}

// These are the letters the generator sets as Billing Code. A is the default for people and
// insured cases, B marks a guarantor sent to collections, C a work injury case, D a cash case and
// E an auto accident case.
const QList<Named>& billingCodes()
{
    // Written to KVBCO before any person or case that uses these letters.
    static const QList<Named> list = {
        {"A", "Default Billing Code"}, {"B", "Collections"}, {"C", "Workers compensation"},
        {"D", "Self pay"},             {"E", "Accident"},
    };
    // Returned by reference, like every list in this namespace.
    return list;
}

} // namespace SampleCatalog
