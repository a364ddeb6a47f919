/*
 * Builds each directory window once, parented to the main window, and registers every list
 * together with its editor in the registry. The same instances are then bound to the "Справочники"
 * menu entries, each with the dataset it works over. Some entries also pass a callback that sets a
 * mode or calls manageRows. Finally the contractor, employee and operation-type lists are offered
 * as named pickers, so other windows reach the very objects the menu opens.
 */
#include "directories/directories.h"

#include "core/datamodule.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/employees.h"
#include "ui/context.h"

namespace directories {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    DataModule &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *employees = new EmployeesWindow(ctx, main);
    auto *operationTypes = new OperationTypesWindow(ctx, main);
    auto *contractors = new ContractorsWindow(ctx, main);
    auto *positions = new PositionsWindow(ctx, main);
    auto *kinds = new NomenclatureKindsWindow(ctx, main);
    auto *departments = new DepartmentsWindow(ctx, main);
    auto *roles = new RolesWindow(ctx, main);
    auto *admin = new RoleAdministrationWindow(ctx, main);
    // Sixteen forms go in: eight lists plus their editors. The roles window and the administration
    // window each own their own RoleEditor, so both editors are listed.
    for (Form *w : std::initializer_list<Form *>{employees, employees->employeeEditor, operationTypes, operationTypes->operationTypeEditor,
                                                contractors->contractorEditor, positions, positions->positionEditor, kinds,
                                                kinds->kindEditor, departments, departments->departmentEditor, roles,
                                                contractors, admin, roles->roleEditor, admin->roleEditor})
        ctx.registry.addWindow(w);

    menu.bindWindow(QStringLiteral("Справочники/Подразделения"), departments, {&dm.department});
    // Sets the list's mode to 0, a value outside the picker modes the list was given (11, 43 and
    // 61).
    menu.bindWindow(QStringLiteral("Справочники/Персонал"), employees, {&dm.workers}, [employees] { employees->mode = 0; });
    menu.bindWindow(QStringLiteral("Справочники/Должности"), positions, {&dm.staffpos});
    menu.bindWindow(QStringLiteral("Справочники/Роли"), roles, {&dm.role});
    menu.bindWindow(QStringLiteral("Справочники/Контрагенты"), contractors, {&dm.jur_person},
                    [contractors] { contractors->manageRows(); });
    menu.bindWindow(QStringLiteral("Справочники/Вид номенклатуры"), kinds, {&dm.nomenclature});
    menu.bindWindow(QStringLiteral("Справочники/Операции"), operationTypes, {&dm.operation_type},
                    [operationTypes] { operationTypes->manageRows(); });
    // Binds the administration list to the same dm.role dataset as the plain roles entry.
    menu.bindWindow(QStringLiteral("Справочники/Администрарование"), admin, {&dm.role}, [admin] { admin->manageRows(); });

    // Picker names are Latin-1 constants turned into QString. OrderEditor's contractor and person
    // buttons look these names up, so they open these same windows.
    ctx.registry.addPicker(QString::fromLatin1(pickers::Contractor), contractors);
    ctx.registry.addPicker(QString::fromLatin1(pickers::Person), employees);
    ctx.registry.addPicker(QString::fromLatin1(pickers::OperationType), operationTypes);
}

}  // namespace directories
